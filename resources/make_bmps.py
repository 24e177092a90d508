#!/usr/bin/python3
"""Regenerates the pictures in resources/bmps/.

Needs Debian's python3-pil, tango-icon-theme and fonts-dejavu-core:
    apt-get install -y python3-pil tango-icon-theme fonts-dejavu-core
Run with the system Python:  /usr/bin/python3 resources/make_bmps.py

Pictures that are not taken from the public-domain Tango icon theme are
drawn here from simple shapes.  resources/bmps/CREDITS.txt records which is
which.
"""

import math
import os

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "bmps")
TANGO = "/usr/share/icons/Tango"
FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
FONT_REG = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

SS = 8  # supersampling factor for drawn pictures

# palette shared by the drawn pictures
BLUE = (31, 86, 160, 255)
BLUE_DARK = (18, 52, 104, 255)
YELLOW = (255, 204, 0, 255)
YELLOW_DARK = (196, 140, 0, 255)
SKIN = (242, 196, 160, 255)
SKIN_DARK = (170, 120, 90, 255)
RED = (214, 40, 40, 255)
RED_DARK = (128, 16, 16, 255)
WHITE = (255, 255, 255, 255)
GREY = (120, 120, 120, 255)


def out(name):
    return os.path.join(OUT, name)


def tango(size, context, name):
    return Image.open(os.path.join(TANGO, f"{size}x{size}", context, name + ".png")).convert("RGBA")


def tango_resized(px, context, name):
    """Tango icon at px pixels, scaled down from the next larger size."""
    for size in (16, 22, 24, 32):
        if size >= px:
            im = tango(size, context, name)
            if size != px:
                im = im.resize((px, px), Image.LANCZOS)
            return im
    raise ValueError(px)


def canvas(w, h, bg=(0, 0, 0, 0)):
    im = Image.new("RGBA", (w * SS, h * SS), bg)
    return im, ImageDraw.Draw(im)


def finish(im, w, h):
    return im.resize((w, h), Image.LANCZOS)


def P(*xy):
    """Scale unit (final pixel) coordinates to the supersampled canvas."""
    return [v * SS for v in xy]


def pts(points, dx=0.0, dy=0.0, scale=1.0):
    return [((x * scale + dx) * SS, (y * scale + dy) * SS) for x, y in points]


def greyscale(im):
    """Disabled look: luminance grey, a little lighter, alpha kept."""
    im = im.convert("RGBA")
    r, g, b, a = im.split()
    lum = Image.merge("RGB", (r, g, b)).convert("L")
    lum = lum.point(lambda v: int(v * 0.75 + 255 * 0.25))
    return Image.merge("RGBA", (lum, lum, lum, a))


def save_png(im, name):
    im.save(out(name), "PNG", optimize=True)


def save_jpg(im, name):
    bg = Image.new("RGB", im.size, (255, 255, 255))
    bg.paste(im, mask=im.split()[3] if im.mode == "RGBA" else None)
    bg.save(out(name), "JPEG", quality=92)


def save_gif(im, name, matte=(239, 239, 239)):
    """GIF has one-bit transparency: edges are blended onto a light grey
    matte (a usual window background) and mostly transparent pixels
    become fully transparent."""
    im = im.convert("RGBA")
    bg = Image.new("RGBA", im.size, matte + (255,))
    flat = Image.alpha_composite(bg, im).convert("RGB")
    alpha = im.split()[3]
    pal = flat.quantize(colors=255, method=Image.MEDIANCUT, dither=Image.NONE)
    # palette index 255 is the transparent one
    pal_data = pal.getpalette()[: 255 * 3]
    pal_data += list(matte)
    pal.putpalette(pal_data)
    px = pal.load()
    ap = alpha.load()
    for y in range(im.size[1]):
        for x in range(im.size[0]):
            if ap[x, y] < 96:
                px[x, y] = 255
    pal.save(out(name), "GIF", transparency=255)


def save_bmp(im, name):
    bg = Image.new("RGB", im.size, (255, 255, 255))
    bg.paste(im, mask=im.split()[3] if im.mode == "RGBA" else None)
    bg.save(out(name), "BMP")


# ---------------------------------------------------------------- shapes

BOLT = [(0.60, 0.04), (0.24, 0.55), (0.47, 0.55), (0.37, 0.96),
        (0.77, 0.41), (0.54, 0.41), (0.69, 0.04)]


def draw_logo_disc(d, cx, cy, r, ring=True):
    """Blue disc with a yellow lightning bolt, in final pixel units."""
    if ring:
        d.ellipse(P(cx - r, cy - r, cx + r, cy + r), fill=BLUE_DARK)
        ri = r * 0.88
    else:
        ri = r
    d.ellipse(P(cx - ri, cy - ri, cx + ri, cy + ri), fill=BLUE)
    # soft highlight in the upper half
    hl = ri * 0.80
    d.ellipse(P(cx - hl, cy - ri * 0.92, cx + hl, cy + ri * 0.15), fill=(74, 130, 200, 255))
    d.ellipse(P(cx - ri * 0.86, cy - ri * 0.45, cx + ri * 0.86, cy + ri * 0.86), fill=BLUE)
    size = ri * 1.55
    x0, y0 = cx - size / 2, cy - size / 2
    bolt = pts(BOLT, x0, y0, size)
    outline_w = max(1, int(round(size * 0.04 * SS)))
    d.polygon(bolt, fill=YELLOW)
    d.line(bolt + [bolt[0]], fill=YELLOW_DARK, width=outline_w, joint="curve")


def logo_disc_image(px):
    im, d = canvas(px, px)
    draw_logo_disc(d, px / 2, px / 2, px / 2 - 0.5)
    return finish(im, px, px)


def draw_person(d, cx, top, h, shirt, shirt_dark):
    """A person seen from the front: head and shoulders, h high."""
    head_r = h * 0.22
    hy = top + head_r
    body_top = top + h * 0.50
    d.rounded_rectangle(P(cx - h * 0.40, body_top, cx + h * 0.40, top + h + h * 0.30),
                        radius=h * 0.30 * SS, fill=shirt_dark)
    d.rounded_rectangle(P(cx - h * 0.36, body_top + h * 0.04, cx + h * 0.36, top + h + h * 0.30),
                        radius=h * 0.27 * SS, fill=shirt)
    d.ellipse(P(cx - head_r - h * 0.03, hy - head_r - h * 0.03, cx + head_r + h * 0.03, hy + head_r + h * 0.03),
              fill=SKIN_DARK)
    d.ellipse(P(cx - head_r, hy - head_r, cx + head_r, hy + head_r), fill=SKIN)
    return hy, head_r


def draw_helmet(d, cx, cy, w):
    """Yellow hard hat; (cx, cy) is the middle of the brim, w its width."""
    dome_w = w * 0.78
    dome_h = w * 0.62
    d.pieslice(P(cx - dome_w / 2, cy - dome_h, cx + dome_w / 2, cy + dome_h),
               180, 360, fill=YELLOW_DARK)
    inset = w * 0.04
    d.pieslice(P(cx - dome_w / 2 + inset, cy - dome_h + inset, cx + dome_w / 2 - inset, cy + dome_h - inset),
               180, 360, fill=YELLOW)
    # highlight
    d.pieslice(P(cx - dome_w * 0.30, cy - dome_h * 0.86, cx + dome_w * 0.05, cy + dome_h * 0.2),
               200, 260, fill=(255, 236, 140, 255))
    # ridge
    rw = w * 0.10
    d.rectangle(P(cx - rw / 2, cy - dome_h + inset * 0.5, cx + rw / 2, cy), fill=YELLOW_DARK)
    d.rectangle(P(cx - rw / 2 + inset * 0.6, cy - dome_h + inset * 1.2, cx + rw / 2 - inset * 0.6, cy),
                fill=(255, 220, 60, 255))
    # brim
    bh = w * 0.14
    d.rounded_rectangle(P(cx - w / 2, cy - bh * 0.4, cx + w / 2, cy + bh * 0.6), radius=bh * 0.5 * SS,
                        fill=YELLOW_DARK)
    d.rounded_rectangle(P(cx - w / 2 + inset, cy - bh * 0.4 + inset * 0.7, cx + w / 2 - inset,
                          cy + bh * 0.6 - inset * 0.7), radius=bh * 0.4 * SS, fill=YELLOW)


def pin_shape(w, h):
    """Outline of a map pin w wide and h high, in final pixel units."""
    r = w / 2
    cx, cy = r, r
    theta = math.acos(r / (h - cy))  # angle between "down" and a tangent point
    a0 = math.pi / 2 - theta
    sweep = 2 * math.pi - 2 * theta
    steps = 64
    outline = [(cx + r * math.cos(a0 - i * sweep / steps), cy + r * math.sin(a0 - i * sweep / steps))
               for i in range(steps + 1)]
    outline.append((cx, h))
    return outline


def draw_pin(d, x0, y0, w, h, fill=RED, edge=RED_DARK, dot=True):
    shape = pin_shape(w, h)
    d.polygon(pts(shape, x0, y0), fill=edge)
    inner = pin_shape(w - 2 * w * 0.09, h - w * 0.09 * 2.4)
    d.polygon(pts(inner, x0 + w * 0.09, y0 + w * 0.09), fill=fill)
    if dot:
        r = w * 0.17
        cx, cy = x0 + w / 2, y0 + w / 2
        d.ellipse(P(cx - r, cy - r, cx + r, cy + r), fill=edge)


def pin_shadow(w, h, out_w, out_h):
    """Soft shadow of a standing pin, sheared to the right and flattened."""
    big = Image.new("L", (w * SS, h * SS), 0)
    ImageDraw.Draw(big).polygon(pts(pin_shape(w, h)), fill=255)
    # squash to half height, shear right: tip stays bottom-left
    sq_h = h * SS // 2
    big = big.resize((w * SS, sq_h), Image.LANCZOS)
    W, H = out_w * SS, out_h * SS
    shear = 1.0
    img = Image.new("L", (W, H), 0)
    sheared = big.transform((W, sq_h), Image.AFFINE, (1, shear, -shear * sq_h, 0, 1, 0),
                            resample=Image.BICUBIC)
    img.paste(sheared, (0, H - sq_h))
    alpha = img.point(lambda v: v * 90 // 255)
    alpha = alpha.resize((out_w, out_h), Image.LANCZOS)
    black = Image.new("RGBA", (out_w, out_h), (0, 0, 0, 0))
    black.putalpha(alpha)
    return black


def fit_font(path, text, max_w, max_h):
    size = max_h
    while size > 4:
        f = ImageFont.truetype(path, size)
        l, t, r, b = f.getbbox(text)
        if r - l <= max_w and b - t <= max_h:
            return f
        size -= 1
    return ImageFont.truetype(path, 4)


def draw_text_centered(d, box, text, font, fill):
    l, t, r, b = font.getbbox(text)
    x = (box[0] + box[2]) / 2 - (r - l) / 2 - l
    y = (box[1] + box[3]) / 2 - (b - t) / 2 - t
    d.text((x, y), text, font=font, fill=fill)


def vgradient(w, h, top, bottom):
    im = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(im)
    for y in range(h):
        t = y / max(1, h - 1)
        d.line([(0, y), (w, y)], fill=tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)))
    return im


def hgradient(w, h, left, right, curve=1.0):
    im = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(im)
    for x in range(w):
        t = (x / max(1, w - 1)) ** curve
        d.line([(x, 0), (x, h)], fill=tuple(int(left[i] + (right[i] - left[i]) * t) for i in range(3)))
    return im


# -------------------------------------------------------------- pictures

def make_tango():
    jobs = [
        ("neu.png", 16, "actions", "document-new"),
        ("delete.png", 16, "actions", "edit-delete"),
        ("save.png", 16, "actions", "document-save"),
        ("copy.png", 16, "actions", "edit-copy"),
        ("help.png", 16, "apps", "help-browser"),
        ("mail.png", 16, "actions", "mail-message-new"),
        ("drucker.png", 16, "devices", "printer"),
        ("printer.png", 24, "devices", "printer"),
        ("profil.png", 32, "apps", "system-users"),
        ("prior.png", 16, "actions", "go-previous"),
        ("next.png", 16, "actions", "go-next"),
    ]
    for name, size, ctx, icon in jobs:
        save_png(tango(size, ctx, icon), name)
    save_png(greyscale(tango(16, "actions", "document-new")), "neu_sw.png")
    save_png(greyscale(tango(16, "actions", "edit-delete")), "delete_sw.png")
    save_gif(tango(16, "apps", "internet-web-browser"), "explorer.gif")
    save_gif(tango(16, "mimetypes", "x-office-document"), "word.gif")
    save_gif(tango(16, "mimetypes", "x-office-spreadsheet"), "excel.gif")


def make_reo():
    """Database cylinder (drawn) with the Tango refresh arrows on it."""
    im, d = canvas(32, 32)
    x0, x1 = 4, 24
    eh = 5.0
    body = (150, 160, 176, 255)
    dark = (80, 88, 104, 255)
    light = (200, 208, 220, 255)
    for i, top in enumerate((19.0, 12.0, 5.0)):
        bottom = top + 7
        d.ellipse(P(x0, bottom - eh / 2, x1, bottom + eh / 2), fill=dark)
        d.rectangle(P(x0, top, x1, bottom), fill=dark)
        d.ellipse(P(x0 + 0.8, bottom - eh / 2 + 0.2, x1 - 0.8, bottom + eh / 2 - 0.8), fill=body)
        d.rectangle(P(x0 + 0.8, top, x1 - 0.8, bottom), fill=body)
        d.rectangle(P(x0 + 3, top + 0.5, x0 + 5, bottom), fill=light)
        d.ellipse(P(x0, top - eh / 2, x1, top + eh / 2), fill=dark)
        d.ellipse(P(x0 + 0.8, top - eh / 2 + 0.8, x1 - 0.8, top + eh / 2 - 0.8), fill=light)
    im = finish(im, 32, 32)
    arrows = tango(16, "actions", "view-refresh")
    im.alpha_composite(arrows, (16, 16))
    save_png(im, "reo.png")


def make_people():
    # customers: one person in a blue shirt
    for px in (16, 30):
        im, d = canvas(px, px)
        draw_person(d, px / 2, px * 0.06, px * 0.74, (52, 110, 196, 255), BLUE_DARK)
        im = finish(im, px, px)
        save_png(im, f"people_kunden{px}.png")
        if px == 16:
            save_png(greyscale(im), "people_kunden16_sw.png")
    # partners / others: two persons, green and orange
    for px in (16, 30):
        im, d = canvas(px, px)
        draw_person(d, px * 0.64, px * 0.02, px * 0.62, (230, 140, 40, 255), (150, 80, 10, 255))
        draw_person(d, px * 0.38, px * 0.20, px * 0.64, (70, 150, 70, 255), (30, 90, 30, 255))
        im = finish(im, px, px)
        save_png(im, f"people_sonstige{px}.png")
        if px == 16:
            save_png(greyscale(im), "people_sonstige16_sw.png")


def make_installer():
    px = 16
    im, d = canvas(px, px)
    hy, hr = draw_person(d, px / 2, px * 0.16, px * 0.72, (40, 90, 170, 255), BLUE_DARK)
    draw_helmet(d, px / 2, hy - hr * 0.25, hr * 2.9)
    im = finish(im, px, px)
    save_png(im, "bob_klein.png")
    save_png(greyscale(im), "bob_klein_sw.png")

    px = 50
    im, d = canvas(px, px, (255, 255, 255, 255))
    draw_helmet(d, px / 2, px * 0.70, px * 0.90)
    save_jpg(finish(im, px, px), "helmgelb50.jpg")


def make_palette():
    px = 16
    im, d = canvas(px, px)
    d.ellipse(P(0.5, 2, 15.5, 14.5), fill=(150, 110, 60, 255))
    d.ellipse(P(1.3, 2.8, 14.7, 13.7), fill=(236, 204, 150, 255))
    # thumb hole and notch
    d.ellipse(P(3.0, 8.5, 6.5, 12.0), fill=(150, 110, 60, 255))
    d.ellipse(P(3.7, 9.2, 5.8, 11.3), fill=(0, 0, 0, 0))
    d.ellipse(P(-1.0, 10.0, 3.5, 15.0), fill=(0, 0, 0, 0))
    blobs = [((4.5, 5.2), (220, 30, 30, 255)), ((8.0, 4.3), (250, 200, 0, 255)),
             ((11.5, 5.5), (40, 160, 40, 255)), ((12.0, 9.3), (30, 90, 220, 255)),
             ((9.0, 11.6), (150, 50, 170, 255))]
    for (x, y), c in blobs:
        d.ellipse(P(x - 1.6, y - 1.6, x + 1.6, y + 1.6), fill=c)
    save_png(finish(im, px, px), "farbe.png")


def make_pins():
    # 16 px button: map pin
    im, d = canvas(16, 16)
    draw_pin(d, 3.5, 0.5, 9, 15)
    save_png(finish(im, 16, 16), "google.png")
    # marker for a map, 20 x 34
    im, d = canvas(20, 34)
    draw_pin(d, 0.5, 0.5, 19, 33)
    save_png(finish(im, 20, 34), "marker.png")
    # shadows: a large one for the 20 x 34 marker, a small one for a 12 x 20 marker
    save_png(pin_shadow(20, 34, 37, 34), "shadow50.png")
    save_png(pin_shadow(12, 20, 22, 20), "mm_20_shadow.png")


def make_arrows():
    im, d = canvas(16, 16)
    shape = [(1.5, 5.5), (8.5, 5.5), (8.5, 2.0), (14.8, 8.0), (8.5, 14.0), (8.5, 10.5), (1.5, 10.5)]
    d.polygon(pts(shape), fill=BLUE_DARK)
    inner = [(2.5, 6.5), (9.5, 6.5), (9.5, 4.4), (13.4, 8.0), (9.5, 11.6), (9.5, 9.5), (2.5, 9.5)]
    d.polygon(pts(inner), fill=(70, 130, 210, 255))
    d.polygon(pts([(2.5, 6.5), (9.5, 6.5), (9.5, 4.4), (11.4, 6.2), (11.4, 7.4), (2.5, 7.4)]),
              fill=(140, 185, 240, 255))
    im = finish(im, 16, 16)
    save_png(im, "arrow.png")
    save_png(greyscale(im), "arrowshadow.png")


def make_architect():
    px = 24
    im, d = canvas(px, px)
    # blueprint sheet
    d.rectangle(P(1, 2, 21, 21), fill=(20, 60, 120, 255))
    d.rectangle(P(1.8, 2.8, 20.2, 20.2), fill=(40, 100, 180, 255))
    for g in range(4, 20, 3):
        d.line(P(2, g, 20, g), fill=(60, 120, 196, 255), width=SS // 2)
        d.line(P(g, 3, g, 20), fill=(60, 120, 196, 255), width=SS // 2)
    # house outline in white
    w = int(SS * 1.2)
    house = [(5, 17), (5, 10.5), (11, 5.5), (17, 10.5), (17, 17)]
    d.line(pts(house + [(5, 17)]), fill=WHITE, width=w, joint="curve")
    d.rectangle(P(9.5, 12.5, 12.5, 17), outline=WHITE, width=w)
    # yellow set square over the corner
    tri = [(12, 23), (23, 23), (23, 12)]
    d.polygon(pts(tri), fill=YELLOW_DARK)
    d.polygon(pts([(13.9, 22.2), (22.2, 22.2), (22.2, 13.9)]), fill=YELLOW)
    d.polygon(pts([(18.6, 20.6), (20.6, 20.6), (20.6, 18.6)]), fill=YELLOW_DARK)
    save_png(finish(im, px, px), "baumeister.png")


def make_socket():
    px = 64
    bg = vgradient(px, px, (236, 238, 240), (206, 210, 214)).convert("RGBA")
    bg = bg.resize((px * SS, px * SS))
    d = ImageDraw.Draw(bg)
    # plate with shadow
    d.rounded_rectangle(P(7, 8, 59, 60), radius=9 * SS, fill=(170, 172, 176, 255))
    d.rounded_rectangle(P(5, 5, 57, 57), radius=9 * SS, fill=(150, 152, 156, 255))
    d.rounded_rectangle(P(5.8, 5.8, 56.2, 56.2), radius=8 * SS, fill=(250, 250, 248, 255))
    # round recess
    c, r = 31, 20
    d.ellipse(P(c - r, c - r, c + r, c + r), fill=(190, 192, 196, 255))
    d.ellipse(P(c - r + 1.2, c - r + 1.2, c + r - 0.4, c + r - 0.4), fill=(228, 229, 230, 255))
    # earthing clips top and bottom
    for y in (c - r + 1, c + r - 5):
        d.rectangle(P(c - 4, y, c + 4, y + 4), fill=(168, 170, 174, 255))
        d.rectangle(P(c - 3.2, y + 0.8, c + 3.2, y + 3.2), fill=(208, 210, 214, 255))
    # two pin holes
    for x in (c - 9, c + 9):
        d.ellipse(P(x - 3.2, c - 3.2, x + 3.2, c + 3.2), fill=(40, 40, 44, 255))
        d.ellipse(P(x - 2.2, c - 2.2, x + 2.4, c + 2.4), fill=(10, 10, 12, 255))
    save_jpg(finish(bg, px, px), "socket.jpg")


def make_support():
    w, h = 120, 90
    bg = vgradient(w, h, (214, 232, 248), (255, 255, 255)).convert("RGBA").resize((w * SS, h * SS))
    d = ImageDraw.Draw(bg)
    cx, cy = 58, 50
    dark = (50, 56, 66, 255)
    mid = (90, 98, 112, 255)
    # headband
    d.arc(P(cx - 30, cy - 36, cx + 30, cy + 24), 185, 355, fill=dark, width=7 * SS)
    d.arc(P(cx - 28, cy - 34, cx + 28, cy + 22), 190, 350, fill=mid, width=3 * SS)
    # ear cups
    for sx in (-1, 1):
        x = cx + sx * 29
        d.rounded_rectangle(P(x - 8, cy - 12, x + 8, cy + 14), radius=7 * SS, fill=dark)
        d.rounded_rectangle(P(x - 6, cy - 10, x + 6, cy + 12), radius=5 * SS, fill=mid)
        d.ellipse(P(x - 3.5, cy - 3, x + 3.5, cy + 5), fill=(130, 140, 156, 255))
    # microphone boom from the left cup
    d.line(pts([(cx - 29, cy + 12), (cx - 24, cy + 26), (cx - 10, cy + 32)]), fill=dark, width=3 * SS,
           joint="curve")
    d.ellipse(P(cx - 14, cy + 28, cx - 3, cy + 36), fill=dark)
    d.ellipse(P(cx - 12.5, cy + 29.5, cx - 4.5, cy + 34.5), fill=(200, 60, 50, 255))
    # small speech bubble
    d.rounded_rectangle(P(84, 6, 114, 24), radius=6 * SS, fill=(31, 86, 160, 255))
    d.polygon(pts([(92, 23), (98, 23), (89, 30)]), fill=(31, 86, 160, 255))
    for i in range(3):
        x = 91 + i * 8
        d.ellipse(P(x - 1.8, 13.2, x + 1.8, 16.8), fill=WHITE)
    save_jpg(finish(bg, w, h), "support.jpg")


def make_logo():
    w, h = 200, 80
    im, d = canvas(w, h)
    draw_logo_disc(d, 40, 40, 34)
    font = fit_font(FONT_BOLD, "Talvika", 118 * SS, 40 * SS)
    draw_text_centered(d, P(80, 18, 198, 62), "Talvika", font, BLUE_DARK)
    save_png(finish(im, w, h), "brieflogo.png")


def make_banner():
    w, h = 480, 90
    bg = hgradient(w, h, (26, 70, 140), (255, 255, 255), curve=1.9).convert("RGBA").resize((w * SS, h * SS))
    d = ImageDraw.Draw(bg)
    # faint horizontal line near the bottom
    d.rectangle(P(0, 80, w, 81), fill=(255, 255, 255, 90))
    # the bolt, white with a yellow heart
    size = 70
    bolt = pts(BOLT, 14, 10, size)
    d.polygon(bolt, fill=YELLOW)
    d.line(bolt + [bolt[0]], fill=WHITE, width=int(2.2 * SS), joint="curve")
    font = ImageFont.truetype(FONT_BOLD, 44 * SS)
    l, t, r, b = font.getbbox("Talvika")
    d.text((96 * SS - l, 45 * SS - (b - t) / 2 - t), "Talvika", font=font, fill=WHITE)
    save_jpg(finish(bg, w, h), "banner02.jpg")


def make_intro():
    w, h = 500, 300
    top = (210, 230, 230)
    # diagonal gradient: teal at the upper left, white at the lower right
    im = Image.new("RGB", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            t = min(1.0, (x / w * 0.6 + y / h * 0.4) * 1.1)
            px[x, y] = tuple(int(top[i] + (255 - top[i]) * t) for i in range(3))
    big = im.convert("RGBA").resize((w * SS, h * SS))
    over = Image.new("RGBA", big.size, (0, 0, 0, 0))
    d = ImageDraw.Draw(over)
    # a few gentle wave lines
    for k in range(7):
        base = 60 + k * 32
        amp = 14 + k * 2
        ptsw = []
        for x in range(0, w + 1, 4):
            y = base + amp * math.sin(x / 95.0 + k * 0.7) + 0.08 * x
            ptsw.append((x * SS, y * SS))
        d.line(ptsw, fill=(120, 170, 170, 40), width=int(1.2 * SS), joint="curve")
    big.alpha_composite(over)
    save_jpg(finish(big, w, h), "intro_hg02.jpg")


def make_ttel():
    px = 64
    im, d = canvas(px, px)
    d.rounded_rectangle(P(2, 2, 62, 62), radius=14 * SS, fill=(0, 110, 120, 255))
    d.rounded_rectangle(P(4, 4, 60, 60), radius=12 * SS, fill=(0, 150, 160, 255))
    d.rounded_rectangle(P(6, 6, 58, 30), radius=10 * SS, fill=(40, 176, 184, 255))
    d.rectangle(P(6, 22, 58, 32), fill=(0, 150, 160, 255))
    font = ImageFont.truetype(FONT_BOLD, 44 * SS)
    draw_text_centered(d, P(4, 4, 60, 60), "T", font, WHITE)
    save_png(finish(im, px, px), "ttellogo.png")


def make_wolfenbuettel():
    """Form 31's operator picture: the operator's name set in type, no emblem of theirs."""
    w, h = 360, 90
    im, d = canvas(w, h)
    d.rounded_rectangle(P(1, 1, w - 1, h - 1), radius=10 * SS, fill=WHITE, outline=BLUE_DARK, width=2 * SS)
    d.rectangle(P(1, 62, w - 1, 66), fill=BLUE)
    font = fit_font(FONT_BOLD, "Stadtwerke", 300 * SS, 34 * SS)
    draw_text_centered(d, P(10, 6, w - 10, 34), "Stadtwerke", font, BLUE_DARK)
    font = fit_font(FONT_BOLD, "Wolfenbüttel", 320 * SS, 30 * SS)
    draw_text_centered(d, P(10, 32, w - 10, 60), "Wolfenbüttel", font, BLUE)
    save_png(finish(im, w, h), "wolfenbüttellogo.png")


def make_ico():
    imgs = [logo_disc_image(s) for s in (48, 32, 16)]
    # classic BMP entries (32 bit with alpha) rather than PNG ones, which
    # every Windows version and every reader understands
    imgs[0].save(out("norlith.ico"), "ICO", sizes=[(16, 16), (32, 32), (48, 48)], append_images=imgs[1:],
                 bitmap_format="bmp")
    with open(out("norlith.ico"), "rb") as f:
        data = f.read()
    with open(out("NORLITH.ICO"), "wb") as f:
        f.write(data)


def make_bmps():
    # the formula symbols of the data sheets are drawn without libraries, by a script of their own
    import make_formula_bmps
    make_formula_bmps.main()


def main():
    os.makedirs(OUT, exist_ok=True)
    make_tango()
    make_reo()
    make_people()
    make_installer()
    make_palette()
    make_pins()
    make_arrows()
    make_architect()
    make_socket()
    make_support()
    make_logo()
    make_banner()
    make_intro()
    make_ttel()
    make_wolfenbuettel()
    make_ico()
    make_bmps()


if __name__ == "__main__":
    main()
