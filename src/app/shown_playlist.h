#pragma once
#include <string>
#include <vector>

namespace tessivo {

// The playlist as the Videos tab lists it: the stored order's entries that name
// a listed video (duplicates kept), then every listed video not yet shown, in
// listing order. An empty stored order shows the listing as it is.
std::vector<std::string> shown_playlist(const std::vector<std::string>& video_order,
                                        const std::vector<std::string>& videos);

}  // namespace tessivo
