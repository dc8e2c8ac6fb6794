/*
 * Runs an action and turns what it throws into a gtest result, so a failed check reports the code
 * and text that came instead.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "store/sqlite_exception.h"

// Succeeds when `action` throws a SqliteException with exactly this code and text.
inline testing::AssertionResult ThrowsSqlite(const std::function<void()>& action, int code,
                                             const std::string& text) {
  try {
    // SqliteException is caught first because it is itself a std::exception; the general handler
    // would otherwise take it.
    action();
  } catch (const SqliteException& error) {
    if (error.Code() == code && text == error.what()) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "threw code " << error.Code() << " \"" << error.what() << "\"";
  } catch (const std::exception& error) {
    return testing::AssertionFailure() << "threw another exception: " << error.what();
  }
  return testing::AssertionFailure() << "threw nothing";
}
