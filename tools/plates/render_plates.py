# Renders the two panel photographs (plate0 unlit/bypassed, plate1 lit/running) from
# assets/layout.json with Blender's Cycles, headless:
#
#   blender -b -t 1 --factory-startup --python tools/plates/render_plates.py -- [options]
#
# The panel is modelled in design units (1 unit = 2 plate pixels) and photographed by an
# orthographic camera looking straight down, so every printed or moulded part lands exactly
# where the layout puts it. plate1 is plate0 with only the state boxes re-rendered lit, which
# keeps the two photographs identical outside those boxes (the editor patches exactly them).

import argparse
import json
import math
import os
import shutil
import sys
import tempfile
import time

import bmesh
import bpy
import mathutils
import numpy as np
from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

S = 0.01  # metres per design unit; keeps Cycles' light units in a familiar range
WINDOW_DEPTH = 4.5  # design units from the panel face down to a window's glass floor


def parse_args():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    p = argparse.ArgumentParser(description="Render the QoDelay panel plates.")
    p.add_argument("--layout", default=os.path.join(ROOT, "assets", "layout.json"))
    p.add_argument("--out", default=os.path.join(ROOT, "assets"), help="folder for plate0.jpg / plate1.jpg")
    p.add_argument("--preview", default=os.path.join(ROOT, "docs", "panel-plates.png"))
    p.add_argument("--samples", type=int, default=64)
    p.add_argument("--res", type=float, default=1.0, help="fraction of the full 2x resolution (drafts)")
    p.add_argument("--quality", type=int, default=92)
    p.add_argument("--keep", default="", help="keep the raw renders in this folder")
    return p.parse_args(argv)


# ---------------------------------------------------------------------------------------------
# Layout access

class Layout:
    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            self.doc = json.load(f)
        self.design = self.doc["design"]
        self.header = self.doc.get("header", {})
        self.footer = self.doc.get("footer", {})
        self.windows = {w.get("id"): w for w in self.doc.get("windows", [])}
        self.knobs = self.doc.get("knobs", [])
        self.switches = self.doc.get("switches", [])
        self.colors = self.doc.get("colors", {})

    def color(self, name, fallback="#FF00FF"):
        return hex_lin(self.colors.get(name, fallback))

    def state_boxes(self):
        """(id, [x1, y1, x2, y2]) in the order the editor registers them."""
        out = []
        for key in ("a", "b", "undo", "redo", "help"):
            box = self.header.get(key, {}).get("state_box")
            if box:
                out.append((key, box))
        power = self.footer.get("power", {})
        if power.get("state_box"):
            out.append(("power", power["state_box"]))
        for item in self.footer.get("items", []):
            if item.get("state_box"):
                out.append((item.get("id", ""), item["state_box"]))
        return out

    def footer_item(self, ident):
        for item in self.footer.get("items", []):
            if item.get("id") == ident:
                return item
        return {}


def hex_lin(text, scale=1.0):
    t = text.strip().lstrip("#")
    rgb = [int(t[i:i + 2], 16) / 255.0 for i in (0, 2, 4)]
    lin = [c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4 for c in rgb]
    return tuple(min(1.0, c * scale) for c in lin) + (1.0,)


def mix(a, b, t):
    return tuple(a[i] * (1 - t) + b[i] * t for i in range(3)) + (1.0,)


def W(x, y, z=0.0):
    """Design point (y down) to world coordinates (metres, z up)."""
    return ((x - 400.5) * S, (310.5 - y) * S, z * S)


def box_of(item):
    """Where an item sits: its hit rectangle, else its box (as the editor places it)."""
    return item.get("hit") or item.get("box")


# ---------------------------------------------------------------------------------------------
# Materials

def principled(name, color, rough=0.3, coat=0.0, coat_rough=0.05, metallic=0.0, spec=0.5,
               emission=None, strength=0.0, sss=0.0):
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    b = m.node_tree.nodes["Principled BSDF"]
    b.inputs["Base Color"].default_value = color
    b.inputs["Roughness"].default_value = rough
    b.inputs["Metallic"].default_value = metallic
    b.inputs["Specular"].default_value = spec
    b.inputs["Clearcoat"].default_value = coat
    b.inputs["Clearcoat Roughness"].default_value = coat_rough
    if sss > 0:
        b.inputs["Subsurface"].default_value = sss
        b.inputs["Subsurface Color"].default_value = color
        b.inputs["Subsurface Radius"].default_value = (0.02, 0.015, 0.01)
    if emission is not None:
        b.inputs["Emission"].default_value = emission
        b.inputs["Emission Strength"].default_value = strength
    return m


def panel_material(L):
    """Glazed porcelain whose colour and gloss come from the height field's attributes, with a
    faint glaze-thickness mottle so large areas do not read as flat fills."""
    m = bpy.data.materials.new("panel")
    m.use_nodes = True
    nt = m.node_tree
    b = nt.nodes["Principled BSDF"]
    col = nt.nodes.new("ShaderNodeAttribute")
    col.attribute_name = "col"
    rough = nt.nodes.new("ShaderNodeAttribute")
    rough.attribute_name = "rough"
    glaze = nt.nodes.new("ShaderNodeAttribute")
    glaze.attribute_name = "glaze"
    noise = nt.nodes.new("ShaderNodeTexNoise")
    noise.inputs["Scale"].default_value = 1.6
    noise.inputs["Detail"].default_value = 3.0
    ramp = nt.nodes.new("ShaderNodeMapRange")
    ramp.inputs["To Min"].default_value = 0.965
    ramp.inputs["To Max"].default_value = 1.03
    nt.links.new(noise.outputs["Fac"], ramp.inputs["Value"])
    lerp = nt.nodes.new("ShaderNodeMix")
    lerp.data_type = "FLOAT"
    lerp.inputs[2].default_value = 1.0
    nt.links.new(glaze.outputs["Fac"], lerp.inputs[0])
    nt.links.new(ramp.outputs["Result"], lerp.inputs[3])
    mul = nt.nodes.new("ShaderNodeMix")
    mul.data_type = "RGBA"
    mul.blend_type = "MULTIPLY"
    mul.inputs[0].default_value = 1.0
    nt.links.new(col.outputs["Color"], mul.inputs[6])
    val2rgb = nt.nodes.new("ShaderNodeCombineColor")
    nt.links.new(lerp.outputs[0], val2rgb.inputs[0])
    nt.links.new(lerp.outputs[0], val2rgb.inputs[1])
    nt.links.new(lerp.outputs[0], val2rgb.inputs[2])
    nt.links.new(val2rgb.outputs[0], mul.inputs[7])
    nt.links.new(mul.outputs[2], b.inputs["Base Color"])
    nt.links.new(rough.outputs["Fac"], b.inputs["Roughness"])
    b.inputs["Specular"].default_value = 0.5
    b.inputs["Clearcoat"].default_value = 0.55
    nt.links.new(glaze.outputs["Fac"], b.inputs["Clearcoat"])
    b.inputs["Clearcoat Roughness"].default_value = 0.06
    return m


# ---------------------------------------------------------------------------------------------
# Geometry helpers

def smooth01(t):
    t = np.clip(t, 0.0, 1.0)
    return t * t * (3 - 2 * t)


def sd_rrect(X, Y, r4, rad):
    x1, y1, x2, y2 = r4
    cx, cy, hx, hy = (x1 + x2) / 2, (y1 + y2) / 2, (x2 - x1) / 2, (y2 - y1) / 2
    rad = min(rad, hx, hy)
    qx = np.abs(X - cx) - hx + rad
    qy = np.abs(Y - cy) - hy + rad
    return np.hypot(np.maximum(qx, 0), np.maximum(qy, 0)) + np.minimum(np.maximum(qx, qy), 0) - rad


def sd_circle(X, Y, cx, cy, r):
    return np.hypot(X - cx, Y - cy) - r


def link(obj, mat=None, smooth=True):
    bpy.context.scene.collection.objects.link(obj)
    if mat is not None:
        obj.data.materials.append(mat)
    if smooth and obj.type == "MESH":
        obj.data.polygons.foreach_set("use_smooth", [True] * len(obj.data.polygons))
    return obj


def grid_mesh(name, xs, ys, Z):
    ny, nx = Z.shape
    X, Y = np.meshgrid(xs, ys)
    co = np.stack([(X - 400.5) * S, (310.5 - Y) * S, Z * S], axis=-1).reshape(-1).astype(np.float32)
    me = bpy.data.meshes.new(name)
    me.vertices.add(nx * ny)
    me.vertices.foreach_set("co", co)
    i = np.arange((ny - 1) * (nx - 1))
    r, c = i // (nx - 1), i % (nx - 1)
    v0 = r * nx + c
    quads = np.stack([v0, v0 + nx, v0 + nx + 1, v0 + 1], axis=-1).reshape(-1).astype(np.int32)
    nq = len(i)
    me.loops.add(nq * 4)
    me.loops.foreach_set("vertex_index", quads)
    me.polygons.add(nq)
    me.polygons.foreach_set("loop_start", (np.arange(nq) * 4).astype(np.int32))
    me.polygons.foreach_set("loop_total", np.full(nq, 4, np.int32))
    me.update(calc_edges=True)
    me.validate()
    return me


def revolve(name, profile, cx, cy, z0, segs=128):
    """A body of revolution around the design point (cx, cy); profile is [(r, z), ...] from
    the axis top outwards and down."""
    bm = bmesh.new()
    rings = []
    for k in range(segs):
        a = 2 * math.pi * k / segs
        ring = []
        for r, z in profile:
            ring.append(bm.verts.new(W(cx + r * math.cos(a), cy + r * math.sin(a), z0 + z)))
        rings.append(ring)
    for k in range(segs):
        ra, rb = rings[k], rings[(k + 1) % segs]
        for j in range(len(profile) - 1):
            if profile[j][0] < 1e-6:
                bm.faces.new((ra[j], ra[j + 1], rb[j + 1]))
            else:
                bm.faces.new((ra[j], ra[j + 1], rb[j + 1], rb[j]))
    bmesh.ops.remove_doubles(bm, verts=bm.verts, dist=1e-7)
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    me = bpy.data.meshes.new(name)
    bm.to_mesh(me)
    bm.free()
    return bpy.data.objects.new(name, me)


def rounded_profile(radius, height, edge, flare=0.0, base=-6.0, steps=10, dome=0.0):
    """(r, z) profile of a cap: flat (or slightly domed) top, rounded edge, straight side."""
    pts = []
    inner = max(radius - edge, 0.0)
    n_top = 8
    for i in range(n_top + 1):
        r = inner * i / n_top
        pts.append((r, height + dome * (1 - (r / max(inner, 1e-6)) ** 2)))
    for i in range(1, steps + 1):
        a = (math.pi / 2) * i / steps
        pts.append((inner + edge * math.sin(a), height - edge + edge * math.cos(a)))
    pts.append((radius + flare, 0.4))
    pts.append((radius + flare, base))
    return pts


def prism(name, outline, z0, z1, bevel, segs=4):
    """Extrudes a closed design-space outline into a solid with rounded top edges."""
    bm = bmesh.new()
    bot = [bm.verts.new(W(x, y, z0)) for x, y in outline]
    top = [bm.verts.new(W(x, y, z1)) for x, y in outline]
    bm.faces.new(top)
    n = len(outline)
    for i in range(n):
        j = (i + 1) % n
        bm.faces.new((bot[i], bot[j], top[j], top[i]))
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    me = bpy.data.meshes.new(name)
    bm.to_mesh(me)
    bm.free()
    ob = bpy.data.objects.new(name, me)
    if bevel > 0:
        mod = ob.modifiers.new("bevel", "BEVEL")
        mod.width = bevel * S
        mod.segments = segs
        mod.limit_method = "ANGLE"
        mod.angle_limit = math.radians(40)
        mod.profile = 0.6
        mod.harden_normals = True
        ob.data.use_auto_smooth = True
    return ob


def rrect_outline(r4, rad, n=12):
    x1, y1, x2, y2 = r4
    rad = min(rad, (x2 - x1) / 2, (y2 - y1) / 2)
    pts = []
    corners = [(x2 - rad, y2 - rad, 0), (x1 + rad, y2 - rad, 90), (x1 + rad, y1 + rad, 180),
               (x2 - rad, y1 + rad, 270)]
    for cx, cy, a0 in corners:
        for i in range(n + 1):
            a = math.radians(a0 + 90 * i / n)
            pts.append((cx + rad * math.cos(a), cy + rad * math.sin(a)))
    # y is down in design space: reverse so the top face points up after mapping
    return pts[::-1]


def stroke_mesh(name, polylines, width, z, closed=False, cap_segs=10):
    """Flat printed strokes (round joints and caps) a hair above a surface at height z."""
    bm = bmesh.new()
    hw = width / 2

    def disc(x, y):
        vs = [bm.verts.new(W(x + hw * math.cos(2 * math.pi * k / cap_segs),
                             y - hw * math.sin(2 * math.pi * k / cap_segs), z)) for k in range(cap_segs)]
        bm.faces.new(vs)

    for line in polylines:
        pts = list(line) + ([line[0]] if closed else [])
        for (xa, ya), (xb, yb) in zip(pts, pts[1:]):
            dx, dy = xb - xa, yb - ya
            ln = math.hypot(dx, dy)
            if ln < 1e-9:
                continue
            nx, ny = -dy / ln * hw, dx / ln * hw
            q = [(xa + nx, ya + ny), (xb + nx, yb + ny), (xb - nx, yb - ny), (xa - nx, ya - ny)]
            bm.faces.new([bm.verts.new(W(px, py, z)) for px, py in q])
        for x, y in pts:
            disc(x, y)
    for f in bm.faces:
        if f.normal.z < 0:
            f.normal_flip()
    me = bpy.data.meshes.new(name)
    bm.to_mesh(me)
    bm.free()
    return bpy.data.objects.new(name, me)


def arc_points(cx, cy, r, a0, a1, n=48):
    """Clock-face angles in degrees (0 = up, clockwise), design space."""
    return [(cx + r * math.sin(math.radians(a0 + (a1 - a0) * i / n)),
             cy - r * math.cos(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]


DECAL_DIR = tempfile.mkdtemp(prefix="qo-decals-")


class PrintSheet:
    """The printing on the slab, as images that the slab's own material shows: the print is
    part of the surface, so it follows every moulding under it, and no decal's edge stands in
    the picture (Cycles leaves a row of speckles along the border of a transparent decal).
    One image per ink finish, each covering just its prints."""

    def __init__(self, k):
        self.k = k
        self.stamps = {}  # ink finish -> [(mask, ox, oy, rgb)]

    def stamp(self, mask, ox, oy, mat):
        """Inks a mask (k pixels per unit) whose top-left corner lies at design point (ox, oy) in
        the colour and finish of a material."""
        b = mat.node_tree.nodes["Principled BSDF"]
        finish = tuple(b.inputs[key].default_value for key in ("Roughness", "Specular", "Metallic"))
        self.stamps.setdefault(finish, []).append((mask, ox, oy, srgb8(b.inputs["Base Color"].default_value)))

    def finish(self, material):
        nt = material.node_tree
        surface = nt.nodes["Principled BSDF"].outputs["BSDF"]
        coords = nt.nodes.new("ShaderNodeTexCoord")
        for n, (finish, stamps) in enumerate(sorted(self.stamps.items())):
            x0 = min(ox for _, ox, _, _ in stamps)
            y0 = min(oy for _, _, oy, _ in stamps)
            x1 = max(ox + m.width / self.k for m, ox, _, _ in stamps)
            y1 = max(oy + m.height / self.k for m, _, oy, _ in stamps)
            w, h = int(math.ceil((x1 - x0) * self.k)) + 1, int(math.ceil((y1 - y0) * self.k)) + 1
            img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
            for mask, ox, oy, rgb in stamps:
                x, y = int(round((ox - x0) * self.k)), int(round((oy - y0) * self.k))
                box = (x, y, x + mask.width, y + mask.height)
                r, g, b, a = img.crop(box).split()
                # the ink's colour a little beyond its coverage, so that filtering never blends
                # in black
                near = mask.filter(ImageFilter.MaxFilter(5)).point(lambda v: 255 if v else 0)
                colour = Image.composite(Image.new("RGB", mask.size, rgb), Image.merge("RGB", (r, g, b)), near)
                img.paste(Image.merge("RGBA", (*colour.split(), ImageChops.lighter(a, mask))), box)
            path = os.path.join(DECAL_DIR, "print%d.png" % n)
            img.save(path)
            image = bpy.data.images.load(path)
            image.colorspace_settings.name = "sRGB"
            image.alpha_mode = "STRAIGHT"

            # object coordinates (metres, y up) onto the image, (0, 0) its bottom-left corner
            wu, hu = w / self.k, h / self.k
            mapping = nt.nodes.new("ShaderNodeMapping")
            mapping.inputs["Scale"].default_value = (1 / (S * wu), 1 / (S * hu), 1.0)
            mapping.inputs["Location"].default_value = ((400.5 - x0) / wu, 1 - (310.5 - y0) / hu, 0.0)
            nt.links.new(coords.outputs["Object"], mapping.inputs["Vector"])
            tex = nt.nodes.new("ShaderNodeTexImage")
            tex.image = image
            tex.interpolation = "Linear"
            tex.extension = "CLIP"
            nt.links.new(mapping.outputs["Vector"], tex.inputs["Vector"])
            ink = nt.nodes.new("ShaderNodeBsdfPrincipled")
            for key, value in zip(("Roughness", "Specular", "Metallic"), finish):
                ink.inputs[key].default_value = value
            nt.links.new(tex.outputs["Color"], ink.inputs["Base Color"])
            printed = nt.nodes.new("ShaderNodeMixShader")
            nt.links.new(tex.outputs["Alpha"], printed.inputs[0])
            nt.links.new(surface, printed.inputs[1])
            nt.links.new(ink.outputs["BSDF"], printed.inputs[2])
            surface = printed.outputs["Shader"]
        nt.links.new(surface, nt.nodes["Material Output"].inputs["Surface"])


def srgb8(linear):
    return tuple(int(round(255 * (12.92 * c if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055)))
                 for c in linear[:3])


def decal(name, body, x, y, z, size, mat, face="HankenGrotesk.ttf", anchor="center", spacing=0.0,
          sheet=None):
    """Printed text as an ink decal a hair above a surface. The glyphs are rasterised with
    FreeType (which fills overlapping contours the way the typeface means them, unlike curve
    filling) at 12 pixels per design unit, far above the plate's 2.

    With a sheet (the slab's PrintSheet) the text is inked into it instead and z is unused;
    the flat decals are for the tops of pills and buttons.

    anchor: "center" centres the inked bounds on (x, y); "left-baseline" and "center-baseline"
    put the baseline at y; "right-center" and "left-center" centre the ink vertically."""
    k = 12
    f = ImageFont.truetype(os.path.join(ROOT, "assets", face), int(round(size * k)))
    chars = list(body)
    # letter spacing in em fractions, for small caps-like bylines
    adv = [f.getlength(c) + spacing * size * k for c in chars]
    width = sum(adv) - (spacing * size * k if chars else 0)
    ascent, descent = f.getmetrics()
    pad = 4
    img = Image.new("L", (int(math.ceil(width)) + 2 * pad, ascent + descent + 2 * pad), 0)
    d = ImageDraw.Draw(img)
    pen = 0.0
    for c, a in zip(chars, adv):
        d.text((pad + pen, pad + ascent), c, font=f, fill=255, anchor="ls")
        pen += a
    l, t, r, b = img.getbbox() or (0, 0, 1, 1)
    # design position of the image's top-left corner
    base_x, base_y = pad / k, (pad + ascent) / k  # baseline-left origin within the image
    if anchor == "center":
        ox, oy = x - ((l + r) / 2) / k, y - ((t + b) / 2) / k
    elif anchor == "left-baseline":
        ox, oy = x - base_x, y - base_y
    elif anchor == "center-baseline":
        ox, oy = x - base_x - width / k / 2, y - base_y
    elif anchor == "right-center":
        ox, oy = x - r / k, y - ((t + b) / 2) / k
    else:  # left-center
        ox, oy = x - l / k, y - ((t + b) / 2) / k
    w_u, h_u = img.width / k, img.height / k

    if sheet is not None:
        sheet.stamp(img, ox, oy, mat)
        return {"extent": (ox, oy, ox + w_u, oy + h_u, (l + r) / 2 / k + ox, r / k + ox)}

    path = os.path.join(DECAL_DIR, name + ".png")
    img.save(path)
    bim = bpy.data.images.load(path)
    bim.colorspace_settings.name = "Non-Color"

    me = bpy.data.meshes.new(name)
    me.from_pydata([W(ox, oy + h_u, z), W(ox + w_u, oy + h_u, z), W(ox + w_u, oy, z), W(ox, oy, z)], [],
                   [(0, 1, 2, 3)])
    uv = me.uv_layers.new()
    for i, co in enumerate([(0, 0), (1, 0), (1, 1), (0, 1)]):
        uv.data[i].uv = co
    ob = bpy.data.objects.new(name, me)

    m = bpy.data.materials.new(name)
    m.use_nodes = True
    nt = m.node_tree
    ink = nt.nodes["Principled BSDF"]
    src = mat.node_tree.nodes["Principled BSDF"]
    for key in ("Base Color", "Roughness", "Metallic", "Specular"):
        ink.inputs[key].default_value = src.inputs[key].default_value
    tex = nt.nodes.new("ShaderNodeTexImage")
    tex.image = bim
    tex.interpolation = "Linear"
    tex.extension = "CLIP"
    clear = nt.nodes.new("ShaderNodeBsdfTransparent")
    mixer = nt.nodes.new("ShaderNodeMixShader")
    nt.links.new(tex.outputs["Color"], mixer.inputs[0])
    nt.links.new(clear.outputs[0], mixer.inputs[1])
    nt.links.new(ink.outputs[0], mixer.inputs[2])
    nt.links.new(mixer.outputs[0], nt.nodes["Material Output"].inputs["Surface"])
    m.blend_method = "BLEND"
    link(ob, m, smooth=False)
    ob["extent"] = (ox, oy, ox + w_u, oy + h_u, (l + r) / 2 / k + ox, r / k + ox)
    return ob


# ---------------------------------------------------------------------------------------------
# Scene

class Panel:
    def __init__(self, L):
        self.L = L
        self.leds = []  # (object, lit material, unlit material)
        self.mint = L.color("mint")
        self.glass = L.color("glass")
        self.ink = L.color("ink")
        self.ink_light = L.color("ink_light")
        self.slot = L.color("slot")
        self.gold = L.color("gold")
        self.m_ink = principled("ink", self.ink, rough=0.55, spec=0.3)
        self.m_ink_light = principled("ink_light", self.ink_light, rough=0.55, spec=0.3)
        self.m_gold = principled("gold", hex_lin("#D6AE78"), rough=0.3, metallic=0.4)
        self.m_cap = principled("cap", mix(self.mint, hex_lin("#7FBFA8"), 0.35), rough=0.22, coat=0.8,
                                coat_rough=0.04)
        self.m_white = principled("porcelain_white", mix(self.glass, hex_lin("#FFFFFF"), 0.3), rough=0.25,
                                  coat=0.7, coat_rough=0.05)
        self.m_button = principled("button", mix(self.mint, self.glass, 0.55), rough=0.24, coat=0.8,
                                   coat_rough=0.05)
        self.m_lens_off = principled("lens_off", mix(self.glass, self.slot, 0.6), rough=0.35, coat=0.9,
                                     coat_rough=0.03)
        warm = hex_lin("#FFC987")
        self.m_lens_on = principled("lens_on", warm, rough=0.35, coat=0.9, coat_rough=0.03,
                                    emission=warm, strength=1.6)
        self.m_pill_on = principled("pill_on", warm, rough=0.35, coat=0.9, coat_rough=0.03,
                                    emission=warm, strength=1.3)
        self.m_power_off = principled("power_off", self.ink_light, rough=0.4, coat=0.5)
        green = hex_lin("#3FD89A")
        self.m_power_on = principled("power_on", green, rough=0.4, emission=green, strength=3.0)
        for m in (self.m_lens_on, self.m_pill_on, self.m_power_on):
            m.cycles.sample_as_light = False

    # -- the porcelain slab with its moulded recesses, as one height field -------------------
    def slab(self):
        L = self.L
        step = 0.5
        xs = np.arange(-4.0, 805.0 + step / 2, step)
        ys = np.arange(-4.0, 625.0 + step / 2, step)
        X, Y = np.meshgrid(xs, ys)
        Z = np.zeros_like(X)
        col = np.zeros(X.shape + (3,))
        col[:] = self.mint[:3]
        rough = np.full(X.shape, 0.2)
        glaze = np.ones(X.shape)

        def recess(sd, depth, wall, lip=0.0):
            nonlocal Z
            Z -= depth * smooth01(-sd / wall)
            if lip:
                Z += lip * np.exp(-((sd - wall * 0.4) / (wall * 0.45)) ** 2)

        def paint(mask, rgb, r=None, g=None):
            col[mask] = rgb[:3]
            if r is not None:
                rough[mask] = r
            if g is not None:
                glaze[mask] = g

        # header and footer seams: a fine V-groove, as between two moulded pieces
        seam = L.doc.get("seam_y", 548)
        Z -= 1.1 * np.exp(-((Y - seam) / 0.9) ** 2)
        Z -= 0.8 * np.exp(-((Y - 57.0) / 0.8) ** 2)

        # glass windows: recessed pockets with a frosted glass floor
        for w in L.windows.values():
            sd = sd_rrect(X, Y, w["box"], w.get("radius", 13))
            recess(sd, WINDOW_DEPTH, 5.5, lip=0.7)
            floor = sd < -4.4
            paint(floor, tuple(c * 0.8 for c in mix(self.glass, self.mint, 0.1)[:3]), r=0.22, g=0.0)
        met = L.windows.get("meters")
        if met:
            for ch in ("in", "out"):
                well = met.get(ch, {})
                if "bar" in well:
                    sd = sd_rrect(X, Y, well["bar"], well.get("radius", 5))
                    Z -= 2.4 * smooth01((-sd + 0.4) / 1.6)
                    paint(sd < 0.6, self.slot, r=0.3, g=0.0)
        # preset slot in the header
        pre = L.header.get("preset", {})
        if pre.get("box"):
            b = pre["box"]
            sd = sd_rrect(X, Y, b, (b[3] - b[1]) / 2)
            recess(sd, 3.6, 3.0, lip=0.5)
            paint(sd < -2.4, tuple(c * 0.78 for c in mix(self.glass, self.slot, 0.5)[:3]), r=0.22, g=0.0)
        # knob dishes: shallow pans with an engraved value track
        for k in L.knobs:
            cx, cy = k["center"]
            R = k.get("dish_d", 100) / 2 - 3.0  # the rim lip stays clear of the caption
            sd = sd_circle(X, Y, cx, cy, R)
            recess(sd, 4.0, 4.0, lip=0.6)
            arc_r = k.get("arc_r", k.get("cap_d", 0) / 2 + 11)
            tw = k.get("track_w", 3.2)
            rr = np.hypot(X - cx, Y - cy)
            ang = np.degrees(np.arctan2(X - cx, -(Y - cy)))
            a0, a1 = k.get("angles", [-135, 135])
            inside = (ang >= a0 - 0.5) & (ang <= a1 + 0.5)
            # rounded ends of the track
            e0 = np.hypot(X - (cx + arc_r * math.sin(math.radians(a0))), Y - (cy - arc_r * math.cos(math.radians(a0))))
            e1 = np.hypot(X - (cx + arc_r * math.sin(math.radians(a1))), Y - (cy - arc_r * math.cos(math.radians(a1))))
            dist = np.where(inside, np.abs(rr - arc_r), np.minimum(e0, e1))
            groove = smooth01(1 - dist / (tw / 2 + 0.3))
            Z -= 0.9 * groove
            paint(groove > 0.35, mix(self.mint, hex_lin("#6FAF98"), 0.55), r=0.3)
        # as finely as the decals are rasterised
        self.sheet = PrintSheet(12)
        return grid_mesh("slab", xs, ys, Z), col, rough, glaze

    def build(self):
        L = self.L
        me, col, rough, glaze = self.slab()
        ob = bpy.data.objects.new("slab", me)
        for name, arr in (("col", col), ("rough", rough), ("glaze", glaze)):
            if arr.ndim == 3:
                a = me.attributes.new(name, "FLOAT_COLOR", "POINT")
                rgba = np.concatenate([arr.reshape(-1, 3), np.ones((arr.shape[0] * arr.shape[1], 1))], axis=1)
                a.data.foreach_set("color", rgba.astype(np.float32).reshape(-1))
            else:
                a = me.attributes.new(name, "FLOAT", "POINT")
                a.data.foreach_set("value", arr.astype(np.float32).reshape(-1))
        material = panel_material(L)
        link(ob, material)

        self.knobs()
        self.header()
        self.footer()
        self.windows_print()
        self.switches()
        self.wordmark()
        self.sheet.finish(material)

    # -- knobs: glazed caps standing in their dishes, printed scale and caption --------------
    def knobs(self):
        for k in self.L.knobs:
            cx, cy = k["center"]
            rc = k.get("cap_d", 60) / 2
            arc_r = k.get("arc_r", rc + 11)
            cap = revolve("cap_" + k["id"], rounded_profile(rc, 13.0, 4.2, flare=0.6, dome=0.35), cx, cy, -4.0)
            link(cap, self.m_cap)
            ring = revolve("bezel_" + k["id"], [(rc + 0.2, 0.9), (rc + 1.2, 1.3), (rc + 2.1, 0.8),
                                               (rc + 2.4, 0.0), (rc + 2.4, -1.0)], cx, cy, -4.0)
            link(ring, self.m_gold)
            # scale: eleven ticks between cap and track, longer at both ends and the middle
            a0, a1 = k.get("angles", [-135, 135])
            ticks = []
            r_in, r_out = rc + 4.2, arc_r - 3.3
            for i in range(11):
                a = math.radians(a0 + (a1 - a0) * i / 10)
                major = i in (0, 5, 10)
                ri = r_in - (0.6 if major else -0.9)
                ticks.append([(cx + ri * math.sin(a), cy - ri * math.cos(a)),
                              (cx + r_out * math.sin(a), cy - r_out * math.cos(a))])
            link(stroke_mesh("scale_" + k["id"], ticks, 1.0, -3.95, cap_segs=8), self.m_ink_light, smooth=False)
            lx, ly = k.get("label_center", [cx, cy - 62])
            decal("label_" + k["id"], k["id"], lx, ly, 0.05, 13.0, self.m_ink, sheet=self.sheet)

    # -- header: preset slot with its arrows, a/b, undo/redo, help and settings -------------
    def button(self, key, cx, cy, r, lit_mat=None, height=4.5, z0=0.0, lens=True):
        body = revolve("btn_" + key, rounded_profile(r, height, min(2.6, r * 0.3), flare=0.4, base=-3.0,
                                                     dome=0.0), cx, cy, z0)
        link(body, self.m_button)
        top = z0 + height
        if lens:
            lr = r - 3.0
            disc = revolve("lens_" + key, [(0, 0.45), (lr - 0.6, 0.45), (lr, 0.1), (lr, -0.4)], cx, cy, top)
            link(disc, self.m_lens_off)
            if lit_mat is not None:
                self.leds.append((disc, lit_mat, self.m_lens_off))
            top += 0.45
        return top

    def header(self):
        H = self.L.header
        # preset arrows: small domes at the ends of the slot
        for key, sign in (("prev", -1), ("next", 1)):
            it = H.get(key)
            if not it:
                continue
            cx, cy = it["center"]
            r = it.get("r", 11) - 1.5
            top = self.button(key, cx, cy, r, height=3.6, z0=-3.6, lens=False)
            h = 3.4
            pts = [(cx - sign * h * 0.55, cy - h), (cx + sign * h * 0.55, cy), (cx - sign * h * 0.55, cy + h)]
            link(stroke_mesh("chev_" + key, [pts], 1.5, top + 0.03), self.m_ink, smooth=False)
        for key, glyph in (("a", "a"), ("b", "b"), ("help", "?")):
            it = H.get(key)
            if not it:
                continue
            cx, cy = it["center"]
            top = self.button(key, cx, cy, it.get("r", 12), lit_mat=self.m_lens_on)
            decal("glyph_" + key, glyph, cx, cy, top + 0.03, 12.5 if key != "help" else 12.0, self.m_ink)
        for key, flip in (("undo", 1), ("redo", -1)):
            it = H.get(key)
            if not it:
                continue
            cx, cy = it["center"]
            top = self.button(key, cx, cy, 10.5, lit_mat=self.m_lens_on)
            # a hooked arrow: three quarters of a circle with its head
            r = 3.8
            arc = [(cx + flip * (px - cx), py) for px, py in arc_points(cx, cy + 0.6, r, -100, 150, 40)]
            hx, hy = arc[0]
            head = [(hx + flip * 2.6, hy - 2.2), (hx, hy), (hx + flip * 2.9, hy + 1.6)]
            link(stroke_mesh("glyph_" + key, [arc, head], 1.35, top + 0.03), self.m_ink, smooth=False)
        it = H.get("settings")
        if it:
            cx, cy = it["center"]
            top = self.button("settings", cx, cy, it.get("r", 13), lens=False)
            ring = arc_points(cx, cy, 4.2, 0, 360, 40)
            teeth = []
            for i in range(8):
                a = math.radians(i * 45 + 22.5)
                teeth.append([(cx + 4.6 * math.sin(a), cy - 4.6 * math.cos(a)),
                              (cx + 6.4 * math.sin(a), cy - 6.4 * math.cos(a))])
            link(stroke_mesh("glyph_settings", [ring] + teeth, 1.9, top + 0.03), self.m_ink, smooth=False)

    # -- footer: power, ping-pong and mix pills --------------------------------------------
    def pill(self, name, r4, radius, height=3.4):
        ob = prism("pill_" + name, rrect_outline(r4, radius), -2.0, height, 1.8, segs=5)
        return link(ob, self.m_button), height

    def footer(self):
        F = self.L.footer
        p = F.get("power")
        if p:
            cx, cy = p["center"]
            top = self.button("power", cx, cy, p.get("r", 15), lens=False, height=5.0)
            arc = arc_points(cx, cy + 0.6, 5.6, 38, 322, 48)
            glyph = stroke_mesh("glyph_power", [arc, [(cx, cy - 6.8), (cx, cy - 0.6)]], 1.7, top + 0.03)
            link(glyph, self.m_power_off, smooth=False)
            self.leds.append((glyph, self.m_power_on, self.m_power_off))
        pp = self.L.footer_item("pingpong")
        if pp:
            r4 = box_of(pp)
            _, h = self.pill("pingpong", r4, pp.get("radius", 13))
            inset = [r4[0] + 3.0, r4[1] + 3.0, r4[2] - 3.0, r4[3] - 3.0]
            lens = prism("lens_pingpong", rrect_outline(inset, pp.get("radius", 13) - 3.0), h - 0.6, h + 0.35, 0.4,
                         segs=2)
            link(lens, self.m_lens_off)
            self.leds.append((lens, self.m_pill_on, self.m_lens_off))
            decal("text_pingpong", pp.get("text", "ping-pong"), (r4[0] + r4[2]) / 2, (r4[1] + r4[3]) / 2, h + 0.4,
                  12.0, self.m_ink)
        mx = self.L.footer_item("mix")
        if mx:
            r4 = box_of(mx)
            _, h = self.pill("mix", r4, mx.get("radius", 13))
            decal("word_mix", mx.get("word", "mix"), r4[0] - 8.0, (r4[1] + r4[3]) / 2, 0.05, 13.0, self.m_ink,
                  anchor="right-center", sheet=self.sheet)

    def switches(self):
        for sw in self.L.switches:
            r4 = box_of(sw)
            _, h = self.pill(sw["id"], r4, sw.get("radius", 13))
            ax, ay = sw.get("arrow_center", [r4[2] - 14, (r4[1] + r4[3]) / 2])
            pts = [(ax - 3.4, ay - 1.6), (ax, ay + 1.9), (ax + 3.4, ay - 1.6)]
            link(stroke_mesh("arrow_" + sw["id"], [pts], 1.5, h + 0.03), self.m_ink, smooth=False)
            lx, ly = sw.get("label_center", [(r4[0] + r4[2]) / 2, r4[1] - 50])
            decal("label_" + sw["id"], sw["id"], lx, ly, 0.05, 13.0, self.m_ink, sheet=self.sheet)

    # -- printing inside the glass windows, kept clear of the live drawing ------------------
    def windows_print(self):
        taps = self.L.windows.get("taps")
        floor = 0.05 - WINDOW_DEPTH
        if taps and taps.get("plot"):
            x1, y1, x2, y2 = taps["plot"]
            t0, t1 = taps.get("time_range_ms", [0, 2000])
            ticks = []
            for i in range(9):
                x = x1 + (x2 - x1) * i / 8
                ticks.append([(x, y2 + 3.0), (x, y2 + (7.0 if i % 4 == 0 else 5.0))])
            link(stroke_mesh("taps_ticks", ticks + [[(x1, y2 + 3.0), (x2, y2 + 3.0)]], 0.7, floor),
                 self.m_ink_light, smooth=False)
            base_y = 292
            for rd in taps.get("readouts", []):
                if rd.get("right_baseline"):
                    base_y = rd["right_baseline"][1]
            decal("taps_zero", "0", x1, base_y, 0.05, 10.5, self.m_ink_light, face="Inter.ttf",
                  anchor="left-baseline", sheet=self.sheet)
            decal("taps_mid", "%gs" % ((t0 + t1) / 2000.0), (x1 + x2) / 2, base_y, 0.05, 10.5, self.m_ink_light,
                  face="Inter.ttf", anchor="center-baseline", sheet=self.sheet)
        met = self.L.windows.get("meters")
        if met:
            lo, hi = met.get("db_range", [-60, 0])
            ticks = []
            for ch in ("in", "out"):
                bar = met.get(ch, {}).get("bar")
                if not bar:
                    continue
                cx = (bar[0] + bar[2]) / 2
                decal("meter_" + ch, ch, cx, bar[3] + 20.0, 0.05, 11.0, self.m_ink_light, anchor="center-baseline",
                      sheet=self.sheet)
            bi, bo = met.get("in", {}).get("bar"), met.get("out", {}).get("bar")
            if bi and bo:
                mx = (bi[2] + bo[0]) / 2
                for db in (0, -6, -18, -30, -42, -60):
                    y = bi[3] - (db - lo) / (hi - lo) * (bi[3] - bi[1])
                    half = 3.2 if db in (0, -6, -18) else 1.8
                    ticks.append([(mx - half, y), (mx + half, y)])
                link(stroke_mesh("meter_ticks", ticks, 0.8, floor), self.m_ink_light, smooth=False)

    def wordmark(self):
        pre = self.L.header.get("preset", {}).get("box", [236, 16, 520, 46])
        cy = (pre[1] + pre[3]) / 2
        base = cy + 7.5
        qo = decal("wordmark_qo", "Qo", 26.0, base, 0.05, 22.0, self.m_gold, anchor="left-baseline",
                   sheet=self.sheet)
        right = qo["extent"][5]
        rest = decal("wordmark_delay", "Delay", right + 1.0, base, 0.05, 22.0, self.m_ink, anchor="left-baseline",
                     sheet=self.sheet)
        decal("byline", "qo audio", rest["extent"][5] + 9.0, base, 0.05, 8.5, self.m_ink_light, face="Inter.ttf",
              anchor="left-baseline", spacing=0.12, sheet=self.sheet)

    def set_lit(self, lit):
        for ob, on, off in self.leds:
            ob.data.materials[0] = on if lit else off
            # the glow stays in its own state box: leds neither light nor mirror into the
            # panel (the photo's bloom is added afterwards, inside the box)
            ob.visible_diffuse = False
            ob.visible_glossy = False
            ob.visible_transmission = False


def setup_render(L, args):
    sc = bpy.context.scene
    sc.render.engine = "CYCLES"
    sc.cycles.device = "CPU"
    sc.cycles.samples = args.samples
    sc.cycles.use_adaptive_sampling = True
    sc.cycles.adaptive_threshold = 0.012
    sc.cycles.adaptive_min_samples = max(16, args.samples // 4)
    sc.cycles.use_denoising = False
    sc.cycles.max_bounces = 6
    sc.cycles.diffuse_bounces = 3
    sc.cycles.glossy_bounces = 3
    sc.cycles.transmission_bounces = 2
    sc.cycles.sample_clamp_indirect = 2.0
    sc.cycles.blur_glossy = 1.0
    sc.cycles.caustics_reflective = False
    sc.cycles.caustics_refractive = False
    sc.cycles.seed = 7
    sc.cycles.filter_width = 1.3
    sc.render.threads_mode = "FIXED"
    sc.render.threads = 1
    # the lit bands only swap materials, so keep the scene and its BVH between renders
    sc.render.use_persistent_data = True
    sc.render.resolution_x = int(round(L.design[0] * 2 * args.res))
    sc.render.resolution_y = int(round(L.design[1] * 2 * args.res))
    sc.render.resolution_percentage = 100
    sc.render.image_settings.file_format = "PNG"
    sc.render.image_settings.color_mode = "RGB"
    sc.render.image_settings.color_depth = "8"
    sc.render.dither_intensity = 0.6
    sc.view_settings.view_transform = "Standard"
    sc.view_settings.look = "None"
    sc.view_settings.exposure = -1.15

    cam = bpy.data.cameras.new("camera")
    cam.type = "ORTHO"
    cam.ortho_scale = L.design[0] * S
    cam.sensor_fit = "HORIZONTAL"
    cam.clip_start = 0.1
    cam.clip_end = 100.0
    ob = bpy.data.objects.new("camera", cam)
    ob.location = (0, 0, 30)
    sc.collection.objects.link(ob)
    sc.camera = ob

    world = bpy.data.worlds.new("studio")
    world.use_nodes = True
    bg = world.node_tree.nodes["Background"]
    bg.inputs["Color"].default_value = (0.75, 0.82, 0.8, 1)
    bg.inputs["Strength"].default_value = 0.12
    sc.world = world

    def area(name, loc, size, power, color=(1, 1, 1), target=(0, 0, 0), shape="RECTANGLE", size_y=None):
        li = bpy.data.lights.new(name, "AREA")
        li.shape = shape
        li.size = size
        li.size_y = size_y or size
        li.energy = power
        li.color = color
        ob = bpy.data.objects.new(name, li)
        ob.location = loc
        d = np.array(target) - np.array(loc)
        ob.rotation_euler = mathutils_direction(d)
        sc.collection.objects.link(ob)
        return ob

    # key: a big softbox high at the upper left, so shadows fall softly to the lower right
    area("key", (-16.0, 16.0, 16.0), 12.0, 38000.0, color=(1.0, 0.97, 0.93), shape="RECTANGLE", size_y=5.0)
    # fill: a wide overhead scrim, mirrored in the glaze as a gentle sheen
    fill = bpy.data.meshes.new("scrim")
    fill.from_pydata([(-9, -8, 9), (9, -8, 9), (9, 8, 9), (-9, 8, 9)], [], [(0, 1, 2, 3)])
    scrim = bpy.data.objects.new("scrim", fill)
    m = bpy.data.materials.new("scrim")
    m.use_nodes = True
    nt = m.node_tree
    nt.nodes.remove(nt.nodes["Principled BSDF"])
    em = nt.nodes.new("ShaderNodeEmission")
    tc = nt.nodes.new("ShaderNodeTexCoord")
    grad = nt.nodes.new("ShaderNodeMapRange")
    sep = nt.nodes.new("ShaderNodeSeparateXYZ")
    nt.links.new(tc.outputs["Object"], sep.inputs[0])
    add = nt.nodes.new("ShaderNodeMath")
    add.operation = "SUBTRACT"
    nt.links.new(sep.outputs["Y"], add.inputs[0])
    nt.links.new(sep.outputs["X"], add.inputs[1])
    nt.links.new(add.outputs[0], grad.inputs["Value"])
    grad.inputs["From Min"].default_value = -14
    grad.inputs["From Max"].default_value = 14
    grad.inputs["To Min"].default_value = 0.3
    grad.inputs["To Max"].default_value = 0.42
    nt.links.new(grad.outputs["Result"], em.inputs["Strength"])
    em.inputs["Color"].default_value = (0.96, 0.99, 1.0, 1)
    nt.links.new(em.outputs[0], nt.nodes["Material Output"].inputs["Surface"])
    scrim.data.materials.append(m)
    scrim.visible_camera = False
    scrim.visible_shadow = False
    sc.collection.objects.link(scrim)
    # a low rim from the lower right puts a thin highlight on the far edges of caps and pills
    area("rim", (8.0, -6.0, 3.5), 3.0, 900.0, color=(0.92, 0.97, 1.0), size_y=1.0)


def mathutils_direction(d):
    v = mathutils.Vector(d).normalized()
    return v.to_track_quat("-Z", "Y").to_euler()


def render_to(path, border=None):
    sc = bpy.context.scene
    if border:
        x1, y1, x2, y2 = border
        dw, dh = bpy.context.scene["design_w"], bpy.context.scene["design_h"]
        sc.render.use_border = True
        sc.render.use_crop_to_border = False
        sc.render.border_min_x = max(0.0, x1 / dw)
        sc.render.border_max_x = min(1.0, x2 / dw)
        sc.render.border_min_y = max(0.0, 1 - y2 / dh)
        sc.render.border_max_y = min(1.0, 1 - y1 / dh)
    else:
        sc.render.use_border = False
    sc.render.filepath = path
    t = time.time()
    bpy.ops.render.render(write_still=True)
    print("rendered %s in %.0f s" % (os.path.basename(path), time.time() - t), flush=True)
    return np.asarray(Image.open(path).convert("RGB"), dtype=np.float32) / 255.0


# ---------------------------------------------------------------------------------------------
# Photographic finishing and the lit composite

def gauss_blur(img, sigma):
    k = int(math.ceil(3 * sigma))
    x = np.arange(-k, k + 1)
    w = np.exp(-x * x / (2 * sigma * sigma))
    w /= w.sum()
    out = np.zeros_like(img)
    pad = np.pad(img, ((k, k), (0, 0), (0, 0)), mode="edge")
    for i, wi in enumerate(w):
        out += wi * pad[i:i + img.shape[0]]
    pad = np.pad(out, ((0, 0), (k, k), (0, 0)), mode="edge")
    out2 = np.zeros_like(img)
    for i, wi in enumerate(w):
        out2 += wi * pad[:, i:i + img.shape[1]]
    return out2


def vignette(h, w):
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    nx = (xx - w / 2) / (w / 2)
    ny = (yy - h / 2) / (h / 2)
    r2 = nx * nx * 0.8 + ny * ny * 0.8
    return (1.0 - 0.035 * r2)[..., None]


def pixel_rect(box, dw, dh, w, h):
    x1, y1, x2, y2 = box
    l, r = max(0, int(round(x1 * w / dw))), min(w, int(round(x2 * w / dw)))
    t, b = max(0, int(round(y1 * h / dh))), min(h, int(round(y2 * h / dh)))
    return l, t, r, b


def compose_lit(plate0, lit, boxes, dw, dh):
    h, w, _ = plate0.shape
    plate1 = plate0.copy()
    for _, box in boxes:
        l, t, r, b = pixel_rect(box, dw, dh, w, h)
        if r <= l or b <= t:
            continue
        region = lit[t:b, l:r]
        # a lens bloom of what lights up, faded out before the box edge so the patch has no seam
        glow = np.clip(region - plate0[t:b, l:r], 0, None)
        bloom = 0.28 * gauss_blur(glow, 2.2 * w / 1602) + 0.16 * gauss_blur(glow, 6.0 * w / 1602)
        yy, xx = np.mgrid[0:b - t, 0:r - l].astype(np.float32)
        edge = np.minimum(np.minimum(xx, r - l - 1 - xx), np.minimum(yy, b - t - 1 - yy))
        fade = np.clip(edge / max(2.0, 5.0 * w / 1602), 0, 1)[..., None]
        region = 1 - (1 - region) * (1 - bloom * fade)
        plate1[t:b, l:r] = region
    return plate1


def to8(img):
    return np.clip(np.round(img * 255.0), 0, 255).astype(np.uint8)


def save_jpeg(arr, path, quality):
    # baseline, no chroma subsampling: every 8x8 block is coded on its own, so blocks away
    # from the state boxes decode to the very same pixels in both plates
    Image.fromarray(arr, "RGB").save(path, "JPEG", quality=quality, subsampling=0, progressive=False,
                                     optimize=True)


def preview(p0, p1, boxes, dw, dh, path):
    h, w, _ = p0.shape
    patched = p0.copy()
    for _, box in boxes:
        l, t, r, b = pixel_rect(box, dw, dh, w, h)
        patched[t:b, l:r] = p1[t:b, l:r]
    tw = 520
    th = int(round(h * tw / w))
    pad, cap = 14, 26
    sheet = Image.new("RGB", (3 * tw + 4 * pad, th + 2 * pad + cap), (246, 248, 247))
    draw = ImageDraw.Draw(sheet)
    try:
        face = ImageFont.truetype(os.path.join(ROOT, "assets", "Inter.ttf"), 14)
    except OSError:
        face = ImageFont.load_default()
    for i, (img, label) in enumerate(((p0, "plate0: unlit, bypassed"), (p1, "plate1: lit, running"),
                                      (patched, "plate0 + every state box from plate1"))):
        x = pad + i * (tw + pad)
        small = Image.fromarray(img, "RGB").resize((tw, th), Image.LANCZOS)
        sheet.paste(small, (x, pad))
        d = ImageDraw.Draw(sheet)
        for _, box in boxes if i == 2 else []:
            l, t, r, b = [v * tw / dw for v in box]
            d.rectangle([x + l, pad + t, x + r, pad + b], outline=(210, 92, 85))
        draw.text((x, pad + th + 6), label, fill=(58, 70, 80), font=face)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    sheet.save(path, optimize=True)


def main():
    args = parse_args()
    t_start = time.time()
    L = Layout(args.layout)
    dw, dh = L.design
    bpy.ops.wm.read_factory_settings(use_empty=True)
    sc = bpy.context.scene
    sc["design_w"], sc["design_h"] = dw, dh
    setup_render(L, args)
    panel = Panel(L)
    panel.build()
    print("scene built in %.0f s" % (time.time() - t_start), flush=True)

    tmp = args.keep or tempfile.mkdtemp(prefix="qo-plates-")
    os.makedirs(tmp, exist_ok=True)
    boxes = L.state_boxes()
    grid = L.doc.get("state_boxes_grid", 4)
    for ident, box in boxes:
        # off the 4-unit (8-pixel) grid a JPEG block would straddle the box edge, and the
        # plates would no longer be pixel-identical outside the box
        if any(v % grid for v in box):
            print("warning: state box %s %s is off the %g-unit grid" % (ident, box, grid), flush=True)

    panel.set_lit(False)
    raw0 = render_to(os.path.join(tmp, "raw0.png"))
    # lit parts only ever change what lies inside the state boxes: render just those bands
    panel.set_lit(True)
    lit = raw0.copy()
    bands = {}
    for _, (x1, y1, x2, y2) in boxes:
        key = "top" if y2 < dh / 2 else "bottom"
        b = bands.get(key)
        bands[key] = [min(b[0], x1), min(b[1], y1), max(b[2], x2), max(b[3], y2)] if b else [x1, y1, x2, y2]
    h, w, _ = raw0.shape
    for key, (x1, y1, x2, y2) in sorted(bands.items()):
        band = [x1 - 4, y1 - 4, x2 + 4, y2 + 4]
        img = render_to(os.path.join(tmp, "raw1-%s.png" % key), border=band)
        l, t, r, b = pixel_rect(band, dw, dh, w, h)
        l, t, r, b = l + 2, t + 2, r - 2, b - 2  # border edges can be a pixel short
        lit[t:b, l:r] = img[t:b, l:r]

    vig = vignette(h, w)
    plate0 = raw0 * vig
    plate1 = compose_lit(plate0, lit * vig, boxes, dw, dh)
    p0, p1 = to8(plate0), to8(plate1)
    os.makedirs(args.out, exist_ok=True)
    save_jpeg(p0, os.path.join(args.out, "plate0.jpg"), args.quality)
    save_jpeg(p1, os.path.join(args.out, "plate1.jpg"), args.quality)
    if args.preview:
        d0 = np.asarray(Image.open(os.path.join(args.out, "plate0.jpg")).convert("RGB"))
        d1 = np.asarray(Image.open(os.path.join(args.out, "plate1.jpg")).convert("RGB"))
        preview(d0, d1, boxes, dw, dh, args.preview)
    shutil.rmtree(DECAL_DIR, ignore_errors=True)
    if not args.keep:
        shutil.rmtree(tmp, ignore_errors=True)
    print("plates written to %s in %.1f min" % (args.out, (time.time() - t_start) / 60), flush=True)


if __name__ == "__main__":
    main()
