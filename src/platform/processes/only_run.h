#pragma once
// One run at a time: two copies of the programs on one game folder would each rename over the
// other's work files and third names. On Windows the claim is a named object of the user's
// session; natively a name in Linux's abstract socket namespace for the user and the Wine
// prefix as the file system knows it. Windows refuses to open a claim made by an elevated
// copy (access denied), which Wine never does: that too is another run.

// What the system answered when the claim was made.
enum class ClaimAnswer {
    Made,     // this process holds the claim now
    Held,     // another copy holds it
    Refused,  // Windows will not let this process at it: an elevated copy made it
    Failed,   // no claim could be made at all
};

// Whether the run goes on after the answer: only while no other copy holds the claim. Where it
// cannot be made at all, the run goes on as it did before there was one.
bool RunGoesOn(ClaimAnswer answer);

// Claims the run for this process until it ends, however it ends; false when another copy of
// either program holds it (see RunGoesOn).
bool ClaimTheOnlyRun();
