#!/usr/bin/env bash
# Installs what is needed, builds, prepares a demo folder and starts the kiosk
# there in a window with mock input: press 1, 2 or 3 then Enter to play a clip,
# Ctrl+Shift+A for admin mode, Escape or Ctrl+Q to quit.
#   scripts/run.sh            demo folder ./demo
#   scripts/run.sh DIR ARGS   any other working folder and kiosk options
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" --run
"$root/scripts/build.sh"
if [ $# -gt 0 ]; then
  dir="$1"; shift
  cd "$dir" && exec "$root/build/tessivo" "$@"
fi
demo="$root/demo"
mkdir -p "$demo/videos"
clip() {  # name colour tone
  [ -f "$demo/videos/$1" ] && return
  ffmpeg -loglevel error -y -f lavfi -i "testsrc2=s=1280x720:r=30:d=6" -f lavfi -i "color=c=$2:s=1280x720:r=30:d=6" \
    -f lavfi -i "sine=frequency=$3:sample_rate=44100:duration=6" \
    -filter_complex "[1][0]blend=all_mode=overlay:all_opacity=0.5,drawtext=text='$1':fontsize=96:fontcolor=white:x=(w-tw)/2:y=(h-th)/2:fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf[v]" \
    -map "[v]" -map 2 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$demo/videos/$1"
}
clip "clip-one.mp4" "#c0392b" 440
clip "clip-two.mp4" "#27ae60" 660
clip "clip-three.mp4" "#2980b9" 880
[ -f "$demo/mapping.json" ] || printf '{\n  "0000000001": "clip-one.mp4",\n  "0000000002": "clip-two.mp4",\n  "0000000003": "clip-three.mp4"\n}' > "$demo/mapping.json"
cd "$demo"
exec "$root/build/tessivo" --mock --windowed
