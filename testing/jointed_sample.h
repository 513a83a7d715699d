// A robot built as the game's are, in the model file's own tables (the
// tools' writer, poftool/archive/pof_file.h): a tree of submodels, guns and
// animation states. For the tests of the tree poftool writes and the seeds
// of the fuzzers that read it.
#pragma once

#include <string>
#include <vector>

#include "poftool/archive/pof_file.h"
#include "testing/samples.h"

namespace samples {

// A robot as the game's are built: submodel 0 the body at the top, 1 an
// arm on it, 2 a hand on the arm (three levels), 3 a second arm on the
// body; each a flat square of its own colour around its own origin. The
// second arm's code comes before the first's, so that groups (numbered in
// bytecode order) and submodels (numbered by their tables) differ. Guns in
// the file's order 1, 0, 3, 2: gun 0 on the hand pointing forward, gun 1
// on the second arm pointing to the game's right (+x), gun 2 on the body
// without a direction, gun 3 on the body pointing backwards (a version 6
// file holds no directions). Five animation states turn the limbs, and the
// body too, which the game never turns.
struct JointedOptions {
  int16_t version = 7;
  // A group behind the others whose code no submodel's begins with.
  bool untiedGroup = false;
  // A chunk behind the bytecode that runs past the end of the file: the
  // plug-in cuts it and goes on, the tools' reader refuses the file.
  bool cutChunk = false;
};

const int32_t kJointedSubmodels = 4;

inline PofAngles JointedAngles(int32_t state, int32_t submodel) {
  PofAngles a;
  if (submodel == 0) {
    a.pitch = 0x2000;
    return a;
  }
  a.pitch = static_cast<int16_t>((state + 1) * 0x0800 * submodel);
  a.bank = static_cast<int16_t>(submodel == 2 ? -0x0400 * state : 0);
  a.heading = static_cast<int16_t>(submodel == 3 ? 0x1000 * state : 0);
  return a;
}

inline PofFile JointedPof(const JointedOptions& options = JointedOptions()) {
  PofFile model;
  model.version = options.version;
  model.submodels.resize(kJointedSubmodels);
  const PofVector offsets[kJointedSubmodels] = {
      {0, kOne / 2, 0}, {3 * kOne, kOne, 0}, {0, -2 * kOne, kOne / 2}, {-3 * kOne, kOne, 0}};
  const int16_t parents[kJointedSubmodels] = {-1, 0, 1, 0};
  const int32_t colours[kJointedSubmodels] = {0x7C00, 0x03E0, 0x001F, 0x7FE0};
  BytecodeBuilder code;
  int32_t point = 0;
  for (int32_t m : {0, 3, 1, 2}) {
    PofSubmodel& s = model.submodels[static_cast<size_t>(m)];
    s.parent = parents[m];
    s.offset = offsets[m];
    s.codeOffset = code.Position();
    code.SubmodelPoints(FrontSquare(kOne / 4));
    code.FlatPolygon(colours[m], {point, point + 1, point + 2, point + 3});
    point += 4;
  }
  if (options.untiedGroup) {
    code.Opaque(8, 4);  // so that the group starts where no submodel's code does
    code.SubmodelPoints(FrontSquare(kOne / 4, 2 * kOne));
    code.FlatPolygon(0x7FFF, {point, point + 1, point + 2, point + 3});
  }
  code.End();
  model.bytecode = code.code;

  const bool directions = options.version >= 7;
  struct Gun {
    int16_t id, submodel;
    PofVector point, direction;
  };
  const Gun guns[] = {{1, 3, {kOne / 4, 0, 0}, {kOne, 0, 0}},
                      {0, 2, {0, -kOne / 4, kOne / 2}, {0, 0, kOne}},
                      {3, 0, {0, 0, -kOne}, {0, 0, -kOne}},
                      {2, 0, {0, 0, kOne}, {0, 0, 0}}};
  model.hasGuns = true;
  for (const Gun& g : guns) {
    PofGun gun;
    gun.id = g.id;
    gun.submodel = g.submodel;
    gun.point = g.point;
    if (directions) gun.direction = g.direction;
    model.guns.push_back(gun);
  }
  model.hasAnimation = true;
  model.animation.resize(5);
  for (int32_t state = 0; state < 5; ++state)
    for (int32_t m = 0; m < kJointedSubmodels; ++m)
      model.animation[static_cast<size_t>(state)].push_back(JointedAngles(state, m));
  return model;
}

inline Bytes JointedModel(const JointedOptions& options = JointedOptions()) {
  Bytes file;
  std::string error;
  if (!WritePofFile(JointedPof(options), file, error)) return Bytes();  // fails every import
  if (options.cutChunk) {
    PutText(file, "JUNK");
    PutI32(file, 100);
    PutI32(file, 0);
  }
  return file;
}

}  // namespace samples
