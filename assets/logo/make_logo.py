#!/usr/bin/python3
"""Draw Tessivo's built-in logo and write tessivo_logo.png next to this script.

The mark is a rounded play triangle between two pairs of radio waves (a tag
being read, a video starting), with the word mark and tagline below it. The
shapes are drawn as signed distance fields so every edge is anti-aliased
analytically; the text is rendered by PIL at four times the size and reduced.
The background stays transparent: the kiosk composes the logo on its dark idle
screen, RGB(20, 20, 30), and may tile or scale it.

Run with the Debian python3 (python3-numpy, python3-pil):
    /usr/bin/python3 assets/logo/make_logo.py
"""

from pathlib import Path

import numpy as np
from PIL import Image, ImageDraw, ImageFont

SIZE = 1024
TEXT_SUPERSAMPLE = 4
OUTPUT = Path(__file__).resolve().parent / "tessivo_logo.png"

WORD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
TAGLINE_FONT = "/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Medium.ttf"

# Palette chosen against the idle background RGB(20, 20, 30).
TEAL = np.array([45, 226, 196], dtype=np.float32)
AZURE = np.array([64, 156, 255], dtype=np.float32)
VIOLET = np.array([139, 108, 255], dtype=np.float32)
CORAL = np.array([255, 138, 92], dtype=np.float32)
ROSE = np.array([255, 84, 128], dtype=np.float32)
WORD_COLOUR = np.array([238, 241, 248], dtype=np.float32)
TAGLINE_COLOUR = np.array([128, 200, 212], dtype=np.float32)

# Layout, in output pixels.
EMBLEM_CENTRE = (512.0, 380.0)
TRIANGLE_HALF_SIDE = 128.0      # circumradius is 2/sqrt(3) of this
TRIANGLE_CORNER_RADIUS = 28.0
TRIANGLE_SHIFT_X = -22.0        # left of the centroid, so the gaps to both inner waves look even
WAVE_RADII = (196.0, 272.0)
WAVE_WIDTH = 34.0
WAVE_HALF_ANGLE = np.radians(42.0)
WAVE_OPACITY = (1.0, 0.85)
WORD = "TESSIVO"
WORD_CAP_HEIGHT = 104.0
WORD_TRACKING = 0.16            # extra space between letters, as a share of the cap height
WORD_TOP = 664.0
TAGLINE = "RFID VIDEO KIOSK"
TAGLINE_CAP_HEIGHT = 27.0
TAGLINE_TRACKING = 0.62
TAGLINE_GAP = 44.0              # from the word's baseline to the tagline's cap line
EDGE_BLEED_STEPS = 3


def pixel_grid():
    """Pixel-centre coordinates, x to the right and y downwards."""
    ys, xs = np.mgrid[0:SIZE, 0:SIZE].astype(np.float32)
    return xs + 0.5, ys + 0.5


def coverage(distance):
    """Area of a pixel inside a shape, from the signed distance at its centre."""
    return np.clip(0.5 - distance, 0.0, 1.0)


def rounded_triangle_distance(xs, ys, centre, half_side, corner_radius):
    """Signed distance to an equilateral triangle pointing right with round corners."""
    k = np.sqrt(3.0)
    inner = half_side - corner_radius * k   # shrink, then grow back by the radius
    # Work in a frame whose second axis points at the apex; the shape is
    # symmetric about the horizontal, so the first axis can be folded.
    px = np.abs(ys - centre[1]) - inner
    py = (xs - centre[0]) + inner / k
    fold = px + k * py > 0.0
    px, py = (np.where(fold, (px - k * py) / 2.0, px),
              np.where(fold, (-k * px - py) / 2.0, py))
    px = px - np.clip(px, -2.0 * inner, 0.0)
    return -np.hypot(px, py) * np.sign(py) - corner_radius


def wave_pair_distance(xs, ys, centre, radius, width, half_angle):
    """Signed distance to two mirrored arcs (left and right) with round ends."""
    qx = np.abs(xs - centre[0])
    qy = np.abs(ys - centre[1])
    on_arc = qy * np.cos(half_angle) <= qx * np.sin(half_angle)
    to_ring = np.abs(np.hypot(qx, qy) - radius)
    to_end = np.hypot(qx - radius * np.cos(half_angle), qy - radius * np.sin(half_angle))
    return np.where(on_arc, to_ring, to_end) - width / 2.0


def linear_gradient(xs, ys, start, end, stops):
    """Colours along the line start -> end, through evenly spaced colour stops."""
    dx, dy = end[0] - start[0], end[1] - start[1]
    t = ((xs - start[0]) * dx + (ys - start[1]) * dy) / (dx * dx + dy * dy)
    t = np.clip(t, 0.0, 1.0) * (len(stops) - 1)
    index = np.minimum(t.astype(np.int32), len(stops) - 2)
    frac = (t - index)[..., None]
    palette = np.stack(stops)
    return palette[index] * (1.0 - frac) + palette[index + 1] * frac


def text_mask(text, font_path, cap_height, tracking):
    """Alpha mask of one line of tracked capitals, cropped to its ink, at output scale."""
    scale = TEXT_SUPERSAMPLE
    probe = ImageFont.truetype(font_path, 100)
    cap_box = probe.getbbox("H")
    font_size = round(100 * cap_height / (cap_box[3] - cap_box[1]) * scale)
    font = ImageFont.truetype(font_path, font_size)
    gap = tracking * cap_height * scale
    advances = [font.getlength(ch) for ch in text]
    width = int(sum(advances) + gap * (len(text) - 1)) + 8 * scale
    ascent, descent = font.getmetrics()
    canvas = Image.new("L", (width, ascent + descent + 8 * scale), 0)
    draw = ImageDraw.Draw(canvas)
    x = 4.0 * scale
    for ch, advance in zip(text, advances):
        draw.text((x, 4 * scale), ch, font=font, fill=255)
        x += advance + gap
    canvas = canvas.crop(canvas.getbbox())
    reduced = canvas.resize((max(1, round(canvas.width / scale)),
                             max(1, round(canvas.height / scale))), Image.LANCZOS)
    return np.asarray(reduced, dtype=np.float32) / 255.0


def place(mask, left, top):
    """A full-size layer holding mask with its top-left corner at (left, top)."""
    layer = np.zeros((SIZE, SIZE), dtype=np.float32)
    h, w = mask.shape
    layer[top:top + h, left:left + w] = mask
    return layer


def over(dst_rgb, dst_a, src_rgb, src_a):
    """Porter-Duff 'over' on unpremultiplied colour."""
    a = src_a + dst_a * (1.0 - src_a)
    weight = np.where(a > 0.0, src_a / np.maximum(a, 1e-6), 0.0)[..., None]
    return dst_rgb * (1.0 - weight) + src_rgb * weight, a


def bleed_edge_colour(rgb, alpha, steps=EDGE_BLEED_STEPS):
    """Give transparent pixels near a shape the shape's colour, the rest black.

    The kiosk samples the logo with linear filtering on unpremultiplied alpha;
    a transparent neighbour holding black would darken every scaled edge.
    Far from the shapes black is kept, which also keeps the file small.
    """
    filled = alpha > 0.0
    out = np.where(filled[..., None], rgb, 0.0)
    for _ in range(steps):
        total = np.zeros_like(out)
        count = np.zeros(filled.shape, dtype=np.float32)
        for dy, dx in ((-1, 0), (1, 0), (0, -1), (0, 1)):
            shifted = np.roll(filled, (dy, dx), axis=(0, 1))
            total += np.roll(out, (dy, dx), axis=(0, 1)) * shifted[..., None]
            count += shifted
        grow = ~filled & (count > 0)
        out[grow] = total[grow] / count[grow][..., None]
        filled = filled | grow
    return out


def main():
    xs, ys = pixel_grid()
    rgb = np.zeros((SIZE, SIZE, 3), dtype=np.float32)
    alpha = np.zeros((SIZE, SIZE), dtype=np.float32)
    cx, cy = EMBLEM_CENTRE
    outer = WAVE_RADII[-1] + WAVE_WIDTH / 2.0

    waves_colour = linear_gradient(xs, ys, (cx - outer, cy - outer), (cx + outer, cy + outer),
                                   [TEAL, AZURE, VIOLET])
    for radius, opacity in zip(WAVE_RADII, WAVE_OPACITY):
        shape = coverage(wave_pair_distance(xs, ys, EMBLEM_CENTRE, radius,
                                            WAVE_WIDTH, WAVE_HALF_ANGLE))
        rgb, alpha = over(rgb, alpha, waves_colour, shape * opacity)

    gradient_span = TRIANGLE_HALF_SIDE * 1.2
    play_colour = linear_gradient(xs, ys, (cx - gradient_span, cy - gradient_span),
                                  (cx + gradient_span, cy + gradient_span), [CORAL, ROSE])
    play = coverage(rounded_triangle_distance(xs, ys, (cx + TRIANGLE_SHIFT_X, cy),
                                              TRIANGLE_HALF_SIDE, TRIANGLE_CORNER_RADIUS))
    rgb, alpha = over(rgb, alpha, play_colour, play)

    word = text_mask(WORD, WORD_FONT, WORD_CAP_HEIGHT, WORD_TRACKING)
    word_top = round(WORD_TOP)
    rgb, alpha = over(rgb, alpha, WORD_COLOUR, place(word, (SIZE - word.shape[1]) // 2, word_top))

    tagline = text_mask(TAGLINE, TAGLINE_FONT, TAGLINE_CAP_HEIGHT, TAGLINE_TRACKING)
    tagline_top = word_top + word.shape[0] + round(TAGLINE_GAP)
    rgb, alpha = over(rgb, alpha, TAGLINE_COLOUR,
                      place(tagline, (SIZE - tagline.shape[1]) // 2, tagline_top))

    rgb = bleed_edge_colour(rgb, alpha)
    pixels = np.dstack([rgb, alpha * 255.0])
    image = Image.fromarray(np.clip(np.rint(pixels), 0, 255).astype(np.uint8), "RGBA")
    image.save(OUTPUT, optimize=True)
    print(f"wrote {OUTPUT} ({OUTPUT.stat().st_size} bytes)")


if __name__ == "__main__":
    main()
