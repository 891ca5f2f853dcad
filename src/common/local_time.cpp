/*
 * Formats an instant with an offset the caller supplies, and finds the local offset separately, so
 * the formatted text depends on the arguments alone and not on the machine's time zone.
 */
#include "common/local_time.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <cstdlib>

namespace tessivo {
namespace {

using std::chrono::minutes;

std::chrono::sys_seconds as_utc_fields(const std::tm& tm) {
    using namespace std::chrono;
    // std::tm counts years from 1900 and months from 0: 126 and 11 mean December 2026.
    const year_month_day date{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                              day{static_cast<unsigned>(tm.tm_mday)}};
    return sys_days{date} + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
}

}  // namespace

std::string iso8601_with_offset(WallTime at, minutes utc_offset) {
    using namespace std::chrono;
    // The offset is added before the day is split off, so 23:30 UTC at +60 minutes becomes 00:30
    // on the next date.
    const auto local = floor<milliseconds>(at) + utc_offset;
    const auto day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss time{local - day};
    // The sign is printed separately: -210 minutes gives "-03:30".
    const auto offset = std::abs(utc_offset.count());
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}{}{:02}:{:02}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                       time.minutes().count(), time.seconds().count(), time.subseconds().count(),
                       utc_offset.count() < 0 ? '-' : '+', offset / 60, offset % 60);
}

minutes local_utc_offset(WallTime at) {
    // The same second read as local and as UTC fields; their difference is the offset.
    const std::time_t t = WallClock::to_time_t(at);
    return std::chrono::duration_cast<minutes>(as_utc_fields(fmt::localtime(t)) - as_utc_fields(fmt::gmtime(t)));
}

}  // namespace tessivo
