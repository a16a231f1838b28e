// ScopedEnvironment: one environment variable set for a test's scope (for
// the process and the commands it starts) and put back as it was after.
//
// Owns: the variable's earlier value, until it is put back.
#ifndef VORTEL_TESTS_SUPPORT_SCOPED_ENVIRONMENT_H
#define VORTEL_TESTS_SUPPORT_SCOPED_ENVIRONMENT_H

#include <cstdlib>
#include <optional>
#include <string>

class ScopedEnvironment {
public:
  ScopedEnvironment(std::string name, const std::string &value) : name_(std::move(name)) {
    if (const char *old = std::getenv(name_.c_str()))
      old_ = old;
    setenv(name_.c_str(), value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedEnvironment(const ScopedEnvironment &) = delete;
  ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
  std::string name_;
  std::optional<std::string> old_;
};

#endif
