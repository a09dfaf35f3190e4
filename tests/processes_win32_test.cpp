// How Windows' answer to the claim on the run reads, with the answers Wine never gives: an
// elevated copy's claim, which this process may not open, is another run.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/processes/only_run_win32.h"

namespace {

struct AnswerCase {
    const char* name;
    bool made;
    DWORD error;
    ClaimAnswer answer;
};

TEST(ClaimAnswerOf, ReadsWhatCreateMutexSaid) {
    const AnswerCase cases[] = {
        {"a new claim", true, ERROR_SUCCESS, ClaimAnswer::Made},
        {"the claim of another copy", true, ERROR_ALREADY_EXISTS, ClaimAnswer::Held},
        {"an elevated copy's claim: access denied", false, ERROR_ACCESS_DENIED,
         ClaimAnswer::Refused},
        {"no claim at all: a name the session refuses", false, ERROR_INVALID_HANDLE,
         ClaimAnswer::Failed},
        {"no claim at all: no memory", false, ERROR_NOT_ENOUGH_MEMORY, ClaimAnswer::Failed},
    };
    for (const AnswerCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ClaimAnswerOf(row.made, row.error), row.answer);
    }
}

}  // namespace
