// The banners name the version the build is made as, the one in the file's properties and in
// the release's name.
#include <gtest/gtest.h>

#include <string>

#include "texts/texts.h"

namespace {

TEST(Version, EachBannerNamesTheBuildsVersion) {
    for (const std::string banner : {texts::kBanner, texts::kRestoreBanner}) {
        SCOPED_TRACE(banner);
        EXPECT_NE(banner.find(std::string(" Ver.") + ORVANE_VERSION_TEXT + "\n"), std::string::npos)
            << "the banner does not name version " << ORVANE_VERSION_TEXT;
    }
}

}  // namespace
