#!/usr/bin/env python3
"""Writes the multiplayer zones 3 to 5 (assets/zones/zone3..5.zone.json) and both level tables
(assets/tables/local.csv for zones 1 and 2, assets/tables/juego.csv for zones 1 to 5).

Run from the repository root after changing a layout here; the zone tests check the result
against the real navigation mesh. Zones 1 and 2 are kept as JSON of their own; their table rows
are listed here so both tables stay in step.
"""
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

MATERIALS = {
    "ground": [0.26, 0.3, 0.2, 1], "floor": [0.5, 0.46, 0.4, 1], "stair": [0.45, 0.42, 0.38, 1],
    "wall": [0.62, 0.6, 0.56, 1], "roof": [0.35, 0.22, 0.18, 1], "door": [0.38, 0.24, 0.13, 1],
    "padlock": [0.8, 0.72, 0.2, 1],
}
LAMP = [1, 0.78, 0.55, 1]


def stair(name, from_floor, start, direction, width=2, length=4.5):
    return {"name": name, "from_floor": from_floor, "start": list(start), "direction": direction,
            "width": width, "length": length}


def window(wall, floor, offset, width=1.2, height=1.1, sill=1.1):
    return {"wall": wall, "floor": floor, "offset": offset, "width": width, "height": height, "sill": sill}


def doorway(wall, offset, floor=0, width=2.0, height=2.5):
    return {"wall": wall, "floor": floor, "offset": offset, "width": width, "height": height}


def false_door(name, wall, offset, floor=0):
    return {"name": "puerta_falsa_" + name, "kind": "false", "wall": wall, "floor": floor, "offset": offset,
            "width": 1.2, "height": 2.5, "hinge": "bisagra_falsa_" + name, "leaf": "hoja_falsa_" + name}


def padlocked(number, zone, wall, offset, closing_centre, closing_size, hinge_side="left"):
    n = "%d%d" % (number, zone)
    return {"name": "puerta" + n, "kind": "padlocked", "wall": wall, "floor": 0, "offset": offset,
            "width": 2.0, "height": 2.5, "hinge": "bisagra" + n, "leaf": "porton" + n, "hinge_side": hinge_side,
            "padlock": {"name": "candado" + n, "tag": "Candado%d" % number, "chain": "cadena" + n},
            "closing_zone": {"name": "controlpuerta" + n, "centre": list(closing_centre), "size": list(closing_size)}}


def building(name, position, size, floors, stairs=(), walls=(), openings=(), doors=()):
    return {"name": name, "position": list(position), "size": list(size), "floor_height": 3, "floors": list(floors),
            "inside_volume": "dentro_" + name, "stairs": list(stairs), "walls": list(walls),
            "openings": list(openings), "doors": list(doors)}


def zone(name, ground_min, ground_max, outside, buildings, starts, moon):
    lights = [{"name": "luna" + name[-1], "type": "directional", "rotation": moon, "color": [0.55, 0.6, 0.78, 1],
               "intensity": 0.5}]
    for b in buildings:
        for f in b["floors"]:
            tag = ("m%d" % -f) if f < 0 else str(f)
            lights.append({"name": "luz_%s_%s" % (b["name"], tag), "type": "point",
                           "position": [b["position"][0], round(3 * f + 2.4, 2), b["position"][2]],
                           "color": LAMP, "intensity": 1.2, "range": 10})
    anchors = [{"name": "inicio_soldado%s_%d" % (name[-1], i + 1), "kind": "soldier_start",
                "position": [p[0], 0, p[2]]} for i, p in enumerate(starts)]
    return {"name": name, "ground": {"min": list(ground_min), "max": list(ground_max), "y": 0},
            "outside_volume": {"name": outside, "height": 6}, "materials": MATERIALS, "buildings": buildings,
            "lights": lights, "anchors": anchors}


# Spawn points of the multiplayer soldiers by zone (the four columns of the spawn table).
SPAWNS = {
    1: [(36, 1.21, 150), (27, 1.21, 150), (17, 1.21, 150), (7, 1.21, 150)],
    2: [(124, 1.21, 144), (119.5, 1.21, 144), (99, 1.21, 144), (94, 1.21, 145)],
    3: [(243, 1.48, 148), (238, 1.48, 148), (214, 1.48, 148), (209, 1.48, 146)],
    4: [(239, 1.26, 254), (231, 1.26, 254), (208, 1.26, 254), (201, 1.26, 254)],
    5: [(147.5, 1.14, 245), (143.5, 1.14, 245), (139.5, 1.14, 245), (136.5, 1.14, 244)],
}

ZONE3 = zone("campo3", (180, 95), (280, 205), "afuera3", [
    # Padlock 1: a five-storey keep, its only way in the east door.
    building("fortin", (200, 0, 175), (16, 12), [-1, 0, 1, 2, 3], stairs=[
        stair("fortin_esc_sotano", -1, (-5.5, -4.7), "+x"), stair("fortin_esc_1", 0, (1.0, -4.7), "+x"),
        stair("fortin_esc_2", 1, (5.5, 4.7), "-x"), stair("fortin_esc_3", 2, (-5.5, -4.7), "+x")],
        openings=[window("north", f, -3) for f in (0, 1, 2, 3)] + [window("west", f, 2) for f in (1, 2, 3)],
        doors=[padlocked(1, 3, "east", 0, (5.0, 1.1, 0), (1.6, 2.2, 4.0))]),
    # Padlock 2: the powder store, a basement under one room.
    building("polvorin", (255, 0, 180), (10, 10), [-1, 0], stairs=[stair("polvorin_esc", -1, (3.0, 3.7), "-x")],
             openings=[window("east", 0, 0)],
             doors=[padlocked(2, 3, "south", 2.5, (2.5, 1.1, -2.0), (1.6, 2.2, 1.6), "right")]),
    building("taller", (225, 0, 120), (16, 12), [0, 1, 2], stairs=[
        stair("taller_esc_1", 0, (1.0, -4.7), "+x"), stair("taller_esc_2", 1, (5.5, 4.7), "-x")],
        openings=[doorway("north", -4), doorway("west", 0)] + [window("south", f, -3) for f in (0, 1, 2)],
        doors=[false_door("taller", "east", 2)]),
    building("barracon", (228, 0, 182), (14, 10), [-1, 0, 1], stairs=[
        stair("barracon_esc_sotano", -1, (-4.5, -3.7), "+x"), stair("barracon_esc_1", 0, (4.5, 3.7), "-x")],
        openings=[doorway("south", 3), doorway("east", 0), window("north", 0, -3), window("north", 1, -3)],
        doors=[false_door("barracon", "west", 2)]),
    building("caseta3", (258, 0, 125), (10, 10), [0], openings=[doorway("west", 0), window("east", 0, 0)],
             doors=[false_door("caseta3", "north", 2)]),
], SPAWNS[3], [50, -40, 0])

ZONE4 = zone("campo4", (185, 215), (285, 320), "afuera4", [
    building("torreon", (205, 0, 285), (12, 12), [-1, 0, 1], stairs=[
        stair("torreon_esc_sotano", -1, (-4.0, -4.7), "+x"), stair("torreon_esc_1", 0, (4.0, 4.7), "-x")],
        openings=[window("west", 0, 0), window("west", 1, 0), window("east", 1, 0)],
        doors=[padlocked(1, 4, "south", 3, (3.0, 1.1, -2.5), (1.6, 2.2, 2.0))]),
    building("deposito", (265, 0, 235), (10, 10), [0, 1], stairs=[stair("deposito_esc", 0, (-3.0, 3.7), "+x")],
             openings=[window("east", 0, 0), window("east", 1, 0)],
             doors=[padlocked(2, 4, "west", -2, (-2.5, 1.1, -2.0), (2.0, 2.2, 1.6))]),
    building("nave", (240, 0, 290), (18, 12), [-1, 0, 1], stairs=[
        stair("nave_esc_sotano", -1, (-7.0, -4.7), "+x"), stair("nave_esc_1", 0, (7.0, 4.7), "-x")],
        walls=[{"name": "tabique_nave", "floor": 0, "from": [1.5, -5.7], "to": [1.5, 5.7], "thickness": 0.2}],
        openings=[doorway("south", 4), doorway("west", 2), doorway("tabique_nave", 0),
                  window("north", 0, -4), window("north", 1, -4)],
        doors=[false_door("nave", "north", 4)]),
    building("garita", (215, 0, 228), (8, 8), [0], openings=[doorway("east", 0), window("west", 0, 0)]),
    building("almacen4", (270, 0, 292), (10, 10), [-1, 0], stairs=[stair("almacen4_esc", -1, (3.0, 3.7), "-x")],
             openings=[doorway("south", -2), window("west", 0, 0)],
             doors=[false_door("almacen4", "east", 2)]),
], SPAWNS[4], [45, 20, 0])

ZONE5 = zone("campo5", (88, 212), (178, 322), "afuera5", [
    # Padlock 1: a shelter three floors deep.
    building("refugio", (110, 0, 285), (14, 12), [-3, -2, -1, 0], stairs=[
        stair("refugio_esc_3", -3, (-5.0, -4.7), "+x"), stair("refugio_esc_2", -2, (5.0, 4.7), "-x"),
        stair("refugio_esc_1", -1, (-5.0, -4.7), "+x")],
        openings=[window("north", 0, -3)],
        doors=[padlocked(1, 5, "south", 3, (3.0, 1.1, -2.5), (1.6, 2.2, 2.0))]),
    # Padlock 2: a crypt two floors deep.
    building("cripta", (162, 0, 290), (10, 10), [-2, -1, 0], stairs=[
        stair("cripta_esc_2", -2, (-3.0, -3.7), "+x"), stair("cripta_esc_1", -1, (3.0, 3.7), "-x")],
        openings=[window("east", 0, 0)],
        doors=[padlocked(2, 5, "west", -1, (-2.5, 1.1, -1.0), (2.0, 2.2, 1.6))]),
    building("casona", (135, 0, 275), (16, 12), [-1, 0, 1], stairs=[
        stair("casona_esc_sotano", -1, (-5.5, -4.7), "+x"), stair("casona_esc_1", 0, (1.0, -4.7), "+x")],
        openings=[doorway("east", 2), doorway("north", 0), window("south", 0, -3), window("south", 1, -3)],
        doors=[false_door("casona", "west", 2)]),
    building("capilla5", (112, 0, 232), (12, 10), [0, 1], stairs=[stair("capilla5_esc", 0, (-4.0, -3.7), "+x")],
             openings=[doorway("north", 3), doorway("east", 2), window("west", 1, 0)],
             doors=[false_door("capilla5", "south", 2)]),
    building("pozo", (165, 0, 240), (8, 8), [-1, 0], stairs=[stair("pozo_esc", -1, (-2.25, -2.7), "+x")],
             openings=[doorway("north", 0)], doors=[false_door("pozo", "east", 1)]),
], SPAWNS[5], [55, 60, 0])

# Level table rows by zone: floors (ground first, then upper floors, then basements downwards),
# chests (8), medkits (6), maps (6, outside), skeletons (11), and per spider two outside and two
# inside spawn points. Inside spawn points keep clear of the chests.
TABLES = {
    1: {
        "piso": [(-0.5, 2.5), (2.5, 5.5), (5.5, 8.5), (-3.5, -0.5)],
        "cofre": [(-16, 6, 165), (-24, -3, 167), (-26, 3, 169), (20, 3, 160), (6, 6, 187), (14, 3, 185),
                  (-23, -3, 121), (18, 0, 163.5)],
        "botiquin": [(-20, 0, 167), (-6, 0, 150), (14, 0, 185), (25, 0, 135), (-27, 0, 122), (16, 3, 162)],
        "mapa": [(20, 0, 120), (-35, 0, 150), (40, 0, 180), (-10, 0, 200), (45, 0, 105), (0, 0, 165)],
        "esquele": [(-5, 0, 125), (30, 0, 150), (-40, 0, 175), (35, 0, 195), (-23, 3, 166), (-17, -3, 165),
                    (6, 0, 187), (10, 3, 187), (-22, -3, 122), (20, 0, 158.5), (50, 0, 125)],
        "spiders": [
            [(-40, 0, 100), (50, 0, 200), (4, 0, 182), (-14, 0, 168)],
            [(45, 0, 100), (-40, 0, 200), (15, 6, 183), (-26.5, -3, 162)],
            [(0, 0, 200), (-42, 0, 130), (-27, 0, 118.5), (-13.5, 3, 161)],
            [(52, 0, 160), (-30, 0, 100), (15, 0, 189), (21, 0, 157.5)],
            [(30, 0, 100), (-20, 0, 185), (5, 3, 182), (-13.5, 6, 169)],
            [(-10, 0, 112), (40, 0, 130), (-28, -3, 118.5), (16, 3, 158.5)],
        ],
    },
    2: {
        "piso": [(-0.5, 2.5), (2.5, 5.5), (-3.5, -0.5)],
        "cofre": [(99, 3, 165), (91, -3, 167), (114, 3, 190), (122, 0, 188), (137, 3, 160), (147, -3, 121),
                  (133, 0, 162), (89, 0, 169)],
        "botiquin": [(105, 0, 150), (95, 0, 167), (150, 0, 140), (118, 3, 190), (143, 0, 121), (80, 0, 190)],
        "mapa": [(80, 0, 110), (160, 0, 190), (125, 0, 140), (100, 0, 200), (165, 0, 100), (138, 3, 162)],
        "esquele": [(75, 0, 150), (110, 0, 120), (160, 0, 150), (130, 0, 200), (85, 0, 100), (91, 3, 167),
                    (99, -3, 165), (114, 0, 190), (133, 3, 162), (147, 0, 122), (143, -3, 122)],
        "spiders": [
            [(72, 0, 97), (168, 0, 203), (101, -3, 168), (124, 3, 192)],
            [(168, 0, 97), (72, 0, 203), (96, 3, 168), (137.5, 0, 157.5)],
            [(118, 0, 100), (75, 0, 175), (111.5, 0, 192), (142, -3, 118.5)],
            [(165, 0, 130), (100, 0, 185), (90, 3, 162), (133, 3, 158.5)],
            [(85, 0, 150), (150, 0, 200), (100, 0, 168), (124.5, 0, 185)],
            [(130, 0, 110), (160, 0, 170), (147, 0, 118.5), (137, 3, 163.5)],
        ],
    },
    3: {
        "piso": [(-0.5, 2.5), (2.5, 5.5), (5.5, 8.5), (8.5, 11.5), (-3.5, -0.5)],
        "cofre": [(196, 9, 178), (204, -3, 177), (197, 3, 171), (252, -3, 183), (257, 0, 181.5), (229, 6, 122.5),
                  (224, -3, 184), (260, 0, 127)],
        "botiquin": [(220, 0, 160), (203, 0, 178), (230, 0, 118), (233, 3, 183.5), (250, 0, 110), (190, 0, 140)],
        "mapa": [(185, 0, 100), (275, 0, 200), (245, 0, 160), (210, 0, 200), (270, 0, 100), (190, 0, 190)],
        "esquele": [(200, 0, 150), (265, 0, 160), (240, 0, 105), (215, 0, 195), (196, 6, 178), (258, -3, 177),
                    (219, 3, 119), (232, 0, 180), (261.5, 0, 123), (201, -3, 172), (185, 0, 120)],
        "spiders": [
            [(185, 0, 98), (277, 0, 202), (221, 0, 116), (198, 6, 172.5)],
            [(277, 0, 98), (185, 0, 202), (231, 3, 122), (253, 0, 178)],
            [(230, 0, 98), (195, 0, 130), (222.5, 0, 180), (205, 9, 173)],
            [(272, 0, 150), (240, 0, 202), (256, 0, 123), (251.5, -3, 177)],
            [(200, 0, 100), (262, 0, 140), (220, 6, 118), (193.5, -3, 172)],
            [(250, 0, 200), (190, 0, 160), (232, -3, 178.5), (203, 3, 177.5)],
        ],
    },
    4: {
        "piso": [(-0.5, 2.5), (2.5, 5.5), (-3.5, -0.5)],
        "cofre": [(203, 0, 288), (207, -3, 282), (201, 3, 283), (263, 3, 236.5), (267, 0, 232), (236, -3, 293),
                  (246, 3, 287), (272, -3, 290)],
        "botiquin": [(225, 0, 270), (208, 0, 287.5), (244, 0, 292), (215, 0, 228), (260, 0, 260), (200, 0, 240)],
        "mapa": [(190, 0, 220), (280, 0, 315), (250, 0, 240), (225, 0, 310), (280, 0, 220), (192, 0, 300)],
        "esquele": [(220, 0, 240), (255, 0, 270), (195, 0, 265), (275, 0, 260), (208, 3, 287.5), (268, 3, 232),
                    (233, 0, 288), (242, -3, 290), (267.5, 0, 295), (203, -3, 288), (230, 0, 225)],
        "spiders": [
            [(190, 0, 218), (282, 0, 318), (244, 0, 287), (205, 3, 287.5)],
            [(282, 0, 218), (190, 0, 318), (213, 0, 226), (261.5, 0, 236)],
            [(235, 0, 218), (195, 0, 285), (238, -3, 287.5), (208, -3, 286)],
            [(280, 0, 270), (240, 0, 318), (268, 0, 288.5), (266, 3, 233)],
            [(205, 0, 220), (265, 0, 255), (234, 3, 290), (203, 0, 282.5)],
            [(255, 0, 318), (188, 0, 250), (271, -3, 293.5), (207, 3, 282)],
        ],
    },
    5: {
        "piso": [(-0.5, 2.5), (2.5, 5.5), (-3.5, -0.5), (-6.5, -3.5), (-9.5, -6.5)],
        "cofre": [(106, -9, 288), (113, -6, 282), (108, -3, 283), (160, -6, 288.5), (165, 0, 287), (131, -3, 278),
                  (114, 3, 235), (167, -3, 242)],
        "botiquin": [(125, 0, 255), (113, 0, 288), (139, 0, 278), (108, 0, 230.5), (160, 0, 260), (95, 0, 300)],
        "mapa": [(92, 0, 215), (175, 0, 318), (150, 0, 225), (120, 0, 315), (175, 0, 220), (92, 0, 260)],
        "esquele": [(100, 0, 250), (170, 0, 270), (125, 0, 220), (145, 0, 310), (108, -6, 288), (163, -3, 291.5),
                    (139, 3, 278), (109, 0, 235), (166, 0, 239.5), (104.5, -3, 288), (155, 0, 315)],
        "spiders": [
            [(92, 0, 215), (175, 0, 318), (139, 0, 272.5), (107, -6, 283)],
            [(175, 0, 215), (92, 0, 318), (115, 0, 230), (165, -3, 291.5)],
            [(130, 0, 215), (100, 0, 265), (132, 3, 278), (114, -9, 289)],
            [(172, 0, 262), (130, 0, 318), (163, -3, 239.5), (158.5, 0, 292)],
            [(100, 0, 230), (160, 0, 255), (130, -3, 272.5), (104.5, -3, 282.5)],
            [(150, 0, 318), (95, 0, 290), (109, 3, 230.5), (115, 0, 284)],
        ],
    },
}


def num(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def table_rows(key):
    t = TABLES[key]
    rows = []
    for lo, hi in t["piso"]:
        rows.append("%d;piso;%s;%s;0" % (key, num(lo), num(hi)))
    for kind in ("cofre", "botiquin", "mapa", "esquele"):
        for p in t[kind]:
            rows.append("%d;%s;%s" % (key, kind, ";".join(num(c) for c in p)))
    for s, points in enumerate(t["spiders"]):
        for i, p in enumerate(points):
            rows.append("%d;Spider%d;%d;%s" % (key, s + 1, i, ";".join(num(c) for c in p)))
    return rows


def write(path, text):
    with open(os.path.join(ROOT, path), "w", newline="\n") as f:
        f.write(text)


def main():
    for n, z in ((3, ZONE3), (4, ZONE4), (5, ZONE5)):
        write("assets/zones/zone%d.zone.json" % n, json.dumps(z, indent=1) + "\n")
    write("assets/tables/local.csv", "\n".join(table_rows(1) + table_rows(2)) + "\n")
    write("assets/tables/juego.csv", "\n".join(sum((table_rows(k) for k in range(1, 6)), [])) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
