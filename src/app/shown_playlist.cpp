/*
 * Builds the list in two passes, with sets so that membership tests need no scan of the lists.
 */
#include "app/shown_playlist.h"

#include <set>

namespace tessivo {

std::vector<std::string> shown_playlist(const std::vector<std::string>& video_order,
                                        const std::vector<std::string>& videos) {
    if (video_order.empty()) return videos;
    const std::set<std::string> listed(videos.begin(), videos.end());
    std::vector<std::string> shown;
    std::set<std::string> in_shown;
    for (const auto& name : video_order) {
        if (!listed.contains(name)) continue;
        shown.push_back(name);
        in_shown.insert(name);
    }
    // With order c, x, a and videos a, b, c, the first pass gives c, a and this adds b.
    for (const auto& name : videos)
        if (!in_shown.contains(name)) shown.push_back(name);
    return shown;
}

}  // namespace tessivo
