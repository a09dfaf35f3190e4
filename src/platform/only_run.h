#pragma once
// One run at a time: two copies of the programs on one game folder would each rename over the
// other's work files and third names.
//
// Claims the run for this process until it ends, however it ends; false when another copy of
// either program holds it (on Windows, in this user's session; natively, for this user and this
// Wine prefix, as Wine's own named objects are). Where the claim cannot be made at all, the
// run goes on as it did before there was one: true.
bool ClaimTheOnlyRun();
