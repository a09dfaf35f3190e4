/*
 * Turns the claim's answer into go or stop, and a failed claim still lets the run go on.
 */
#include "platform/processes/only_run.h"

bool RunGoesOn(ClaimAnswer answer) {
    switch (answer) {
        case ClaimAnswer::Made:
        case ClaimAnswer::Failed: return true;
        case ClaimAnswer::Held:
        case ClaimAnswer::Refused: return false;
    }
    return true;
}
