# Makes two new models in Blender, as a modder would, and exports them with
# Blender's own glTF exporter (and the second also with its OBJ exporter),
# for `poftool build`:
#   blender -b --factory-startup --python blender_models.py -- FOLDER
# FOLDER/robot.glb: a textured body (its image named after the game's
#   texture RBOT061), two arms that turn, hung from the body, with an action
#   for each of the five states pushed onto NLA tracks named after the
#   states, and two gun empties "gun" and "gun.001" on the arms.
# FOLDER/ring.glb and FOLDER/ring.obj (with ring.mtl): a ring, which is not
#   convex (its faces see one another, so the model's tree must sort and
#   split them), in two flat colours.
# Blender's front view looks along +Y at the model's front, which faces -Y:
# the exporter turns that into glTF's +Z, the game's front.
import math
import os
import sys
import traceback

import bpy


def flat_material(name, rgb):
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    bsdf = m.node_tree.nodes["Principled BSDF"]
    bsdf.inputs["Base Color"].default_value = (rgb[0], rgb[1], rgb[2], 1.0)
    return m


def textured_material(name, image):
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    bsdf = m.node_tree.nodes["Principled BSDF"]
    tex = m.node_tree.nodes.new("ShaderNodeTexImage")
    tex.image = image
    m.node_tree.links.new(tex.outputs["Color"], bsdf.inputs["Base Color"])
    return m


def box(name, size, location, material, parent=None):
    bpy.ops.mesh.primitive_cube_add(size=1.0, location=location)
    o = bpy.context.active_object
    o.name = name
    o.data.name = name
    o.scale = size
    # The points keep the box's size; the object stays unscaled.
    bpy.ops.object.transform_apply(location=False, rotation=False, scale=True)
    o.data.materials.append(material)
    if parent:
        o.parent = parent
        o.matrix_parent_inverse = parent.matrix_world.inverted()
    return o


def gun(name, location, parent):
    # A gun fires along its node's glTF +Z, which the exporter makes of the
    # empty's own -Y: an empty not turned fires toward the model's front.
    bpy.ops.object.empty_add(type="PLAIN_AXES", location=location)
    e = bpy.context.active_object
    e.name = name
    e.parent = parent
    e.matrix_parent_inverse = parent.matrix_world.inverted()
    return e


STATES = ["rest", "alert", "fire", "recoil", "flinch"]


def pose_actions(o, angles):
    """One action per state, each holding the part's turn about its X (the
    game's pitch), pushed onto an NLA track named after the state."""
    o.animation_data_create()
    o.rotation_mode = "XYZ"
    # The track made last lies on top and gives the pose Blender shows, and
    # exports as the node's own: rest, the part as modelled.
    for state, degrees in reversed(list(zip(STATES, angles))):
        action = bpy.data.actions.new(state + "_" + o.name)
        o.animation_data.action = action
        o.rotation_euler = (math.radians(degrees), 0.0, 0.0)
        o.keyframe_insert(data_path="rotation_euler", frame=1)
        track = o.animation_data.nla_tracks.new()
        track.name = state
        track.strips.new(state, 1, action)
        o.animation_data.action = None
    o.rotation_euler = (0.0, 0.0, 0.0)


def export_glb(path):
    bpy.ops.export_scene.gltf(filepath=path, export_format="GLB", export_animations=True,
                              export_nla_strips=True, export_apply=True)


def make_robot(folder):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    image = bpy.data.images.new("RBOT061", 64, 64)
    image.generated_type = "UV_GRID"
    image.filepath_raw = os.path.join(folder, "rbot061.png")
    image.file_format = "PNG"
    image.save()
    skin = textured_material("skin", image)
    grey = flat_material("grey", (0.5, 0.5, 0.5))
    body = box("body", (2.0, 2.0, 1.5), (0.0, 0.0, 0.0), skin)
    left = box("arm left", (0.5, 1.5, 0.5), (1.5, -0.25, 0.0), grey, body)
    right = box("arm right", (0.5, 1.5, 0.5), (-1.5, -0.25, 0.0), grey, body)
    gun("gun", (1.5, -1.0, 0.0), left)
    gun("gun.001", (-1.5, -1.0, 0.0), right)
    pose_actions(left, [0, -20, -45, -10, 15])
    pose_actions(right, [0, -20, -45, -10, -15])
    export_glb(os.path.join(folder, "robot.glb"))


def make_ring(folder):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    bpy.ops.mesh.primitive_torus_add(major_segments=8, minor_segments=4, major_radius=2.0, minor_radius=0.5)
    ring = bpy.context.active_object
    ring.name = "ring"
    # Stood up, so that its hole looks forward.
    ring.rotation_euler = (math.radians(90.0), 0.0, 0.0)
    bpy.ops.object.transform_apply(location=False, rotation=True, scale=False)
    red = flat_material("red", (0.8, 0.05, 0.05))
    blue = flat_material("blue", (0.05, 0.1, 0.8))
    ring.data.materials.append(red)
    ring.data.materials.append(blue)
    for i, polygon in enumerate(ring.data.polygons):
        polygon.material_index = (i // 4) % 2
    export_glb(os.path.join(folder, "ring.glb"))
    bpy.ops.wm.obj_export(filepath=os.path.join(folder, "ring.obj"), export_materials=True,
                          forward_axis="NEGATIVE_Z", up_axis="Y")


def main():
    folder = sys.argv[sys.argv.index("--") + 1]
    make_robot(folder)
    make_ring(folder)


try:
    main()
except Exception:
    traceback.print_exc()
    sys.exit(1)
