# Imports glTF files into Blender and writes what Blender made of each as
# JSON, for the tests to compare with what the host received:
#   blender -b --factory-startup --python blender_scene.py -- OUT.json FILE.glb...
# Each file is imported into an empty scene of its own with the importer's
# flat shading: Debian 12's Blender 3.4 fails inside its "Shading: Normals"
# path (the default) against Debian's numpy, which no longer has np.bool.
# OUT.json holds one entry per file: its objects (name, type, parent,
# location, rotation, scale, custom properties (the glTF node's extras),
# the names of the animations that move it, and for a mesh its name,
# polygons, triangles and materials), materials (name, blend method,
# images), images and actions; or the error that the import raised.
import json
import sys
import traceback

import bpy


def vector(v):
    return [float(x) for x in v]


def dump_scene():
    objects = []
    for o in bpy.data.objects:
        entry = {
            "name": o.name,
            "type": o.type,
            "parent": o.parent.name if o.parent else None,
            "location": vector(o.location),
            "rotation_quaternion": vector(o.rotation_quaternion) if o.rotation_mode == "QUATERNION" else None,
            "scale": vector(o.scale),
            "custom": {k: o[k] for k in o.keys() if isinstance(o[k], (int, float, str))},
            # The importer makes an NLA track of every glTF animation that
            # moves the object, named after the animation.
            "tracks": sorted(t.name for t in o.animation_data.nla_tracks) if o.animation_data else [],
        }
        if o.type == "MESH":
            mesh = o.data
            mesh.calc_loop_triangles()
            entry["mesh"] = mesh.name
            entry["polygons"] = len(mesh.polygons)
            entry["triangles"] = len(mesh.loop_triangles)
            entry["materials"] = [m.name if m else None for m in mesh.materials]
        objects.append(entry)
    materials = []
    for m in bpy.data.materials:
        images = []
        if m.use_nodes and m.node_tree:
            images = sorted(n.image.name for n in m.node_tree.nodes if n.type == "TEX_IMAGE" and n.image)
        materials.append({"name": m.name, "blend_method": m.blend_method, "images": images})
    return {
        "objects": objects,
        "materials": materials,
        "images": [i.name for i in bpy.data.images],
        "actions": [a.name for a in bpy.data.actions],
    }


def main():
    args = sys.argv[sys.argv.index("--") + 1:]
    out, files = args[0], args[1:]
    report = {}
    for f in files:
        bpy.ops.wm.read_factory_settings(use_empty=True)
        try:
            result = bpy.ops.import_scene.gltf(filepath=f, import_shading="FLAT")
            if "FINISHED" not in result:
                report[f] = {"error": "the import ended with " + ", ".join(sorted(result))}
                continue
            report[f] = dump_scene()
        except Exception:
            report[f] = {"error": traceback.format_exc()}
    with open(out, "w", encoding="utf-8") as stream:
        json.dump(report, stream, indent=1, sort_keys=True)


try:
    main()
except Exception:
    traceback.print_exc()
    sys.exit(1)
