/*
 * Retries a failing attempt after doubling, capped pauses for as long as its error may pass.
 */
#include "platform/files/retry.h"

#include <algorithm>

unsigned long RetryWhileRefused(const std::function<unsigned long()>& attempt,
                                const std::function<bool(unsigned long)>& mayPass,
                                const std::function<void(unsigned)>& pause) {
    unsigned waited = 0;
    unsigned next = kFirstPauseMs;
    for (;;) {
        const unsigned long result = attempt();
        // A pause that would carry the total past kAllPausesMs is never taken: pauses of 1 through
        // 128 ms and then six of 250 ms make 1755 ms.
        if (result == 0 || !mayPass(result) || waited + next > kAllPausesMs) return result;
        pause(next);
        waited += next;
        next = std::min(next * 2, kLongestPauseMs);
    }
}
