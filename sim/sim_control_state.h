// SimControlState: the hooks through which the system feeds the test
// controls of sim_control.h (call counters, dropped connections).
//
// Owns: nothing beyond sim_control.cpp's process-wide state.
#ifndef VORTEL_SIM_SIM_CONTROL_STATE_H
#define VORTEL_SIM_SIM_CONTROL_STATE_H

#include <cstdint>
#include <string>

// Counts one served call of function.
void SimControlCountCall(const std::string &function);

// 1 when connection has been dropped.
bool SimControlIsDropped(uint32_t connection);

#endif
