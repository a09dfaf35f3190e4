#include "correction/line_feeds.h"

// No vector instructions the program may count on: the plain way.
void FindLineFeeds(const char* data, std::size_t blocks, std::uint64_t* masks) {
    FindLineFeedsPlain(data, blocks, masks);
}
