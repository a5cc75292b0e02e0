#pragma once
// Every error number quorle can raise (runtime/error_numbers.h): each has a
// message and a help topic.

namespace quorle::testing {

inline constexpr int kRaisableErrors[] = {5,  6,  7,  9,  10, 15, 27, 50, 51, 52, 53, 54, 55,
                                          57, 63, 65, 66, 67, 71, 72, 73, 75, 82, 89, 1000};

// The numbers that only a fault of the program itself raises, whatever the
// author types or the files hold (51 from a name has a cause of its own).
inline constexpr int kProgramFaultErrors[] = {10, 50, 51, 52, 57};

}  // namespace quorle::testing
