// The fields that the WHERE parser's tests and its fuzz target parse
// against: fields of SBOOK and SFLIGHT with one of each type the parser
// converts by.
//
// Owns: nothing; the list is a new value.
#ifndef VORTEL_TESTS_SUPPORT_WHERE_FIELDS_H
#define VORTEL_TESTS_SUPPORT_WHERE_FIELDS_H

#include "sim/engine/app_table.h"

#include <vector>

inline std::vector<SimAppField> WhereFields() {
  auto f = [](const char *name, char type, uint32_t length, uint32_t leng, uint32_t decimals) {
    SimAppField a;
    a.name = name;
    a.inttype = type;
    a.intlength = length;
    a.leng = leng;
    a.decimals = decimals;
    return a;
  };
  return {f("CARRID", 'C', 3, 3, 0),    f("CONNID", 'N', 4, 4, 0),   f("FLDATE", 'D', 8, 8, 0),
          f("DEPTIME", 'T', 6, 6, 0),   f("PRICE", 'P', 8, 15, 2),   f("SEATSMAX", 'I', 4, 10, 0),
          f("PERIOD", 'b', 1, 3, 0),    f("SMALL", 's', 2, 5, 0),    f("RATIO", 'F', 8, 16, 0),
          f("CODE", 'X', 2, 2, 0),      f("PASSNAME", 'C', 25, 25, 0)};
}

#endif
