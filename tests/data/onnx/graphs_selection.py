"""Selection fixtures: an image encoder and a mask decoder with the names and
shapes of the point-prompt segmenter's graphs and simple known functions.

Encoder "selection_encodeur.onnx": "image" [1, 3, 1024, 1024] gives, in this
order, "high_res_feats_0" [1, 32, 256, 256], "high_res_feats_1"
[1, 64, 128, 128] and "image_embed" [1, 256, 64, 64]: every channel of each is
the mean of the three input channels averaged over 4x4, 8x8 and 16x16 blocks.

Decoder "selection_decodeur.onnx": inputs "image_embed", "high_res_feats_0",
"high_res_feats_1", "point_coords" [1, N, 2], "point_labels" [1, N],
"mask_input" [1, 1, 256, 256], "has_mask_input" [1]; outputs "masks"
[1, 4, 256, 256], mask k = 10 * feats_0[0, 0] + (10, -3, 2, -1)[k], and
"iou_predictions" [1, 4] = (label0 / 4, x0 / 1024, y0 / 1024, 0.6) of the
first point (the other inputs enter with weight 0, so their shapes are
checked).

"selection_encodeur_deux_sorties.onnx": the encoder without its last output."""
import numpy as np
from onnx import helper

import make_graphs as mg

DECALAGES = (10.0, -3.0, 2.0, -1.0)


def encodeur(sorties_gardees=3):
    n = helper.make_node
    nodes = [n("ReduceMean", ["image"], ["g"], axes=[1], keepdims=1)]
    sorties = []
    for nom, pas, canaux in (("high_res_feats_0", 4, 32), ("high_res_feats_1", 8, 64), ("image_embed", 16, 256)):
        cote = 1024 // pas
        nodes += [n("AveragePool", ["g"], [nom + "_p"], kernel_shape=[pas, pas], strides=[pas, pas]),
                  n("Expand", [nom + "_p", nom + "_forme"], [nom])]
        sorties.append((nom, [1, canaux, cote, cote]))
    inits = [mg.const(nom + "_forme", np.array(forme, np.int64)) for nom, forme in sorties]
    return mg.graph(nodes, [mg.tensor("image", [1, 3, 1024, 1024])],
                    [mg.tensor(nom, forme) for nom, forme in sorties[:sorties_gardees]], inits, name="encodeur")


def decodeur():
    n = helper.make_node
    i64 = lambda v: np.array(v, np.int64)
    nodes = [
        # Masks from the first channel of the finest features.
        n("Slice", ["high_res_feats_0", "z1", "un1", "axe1"], ["f0"]),
        n("Mul", ["f0", "dix"], ["f10"]),
        n("Add", ["f10", "decalages"], ["masks"]),
        # Scores from the first point.
        n("Slice", ["point_coords", "z2", "un2", "axes12"], ["p0"]),  # [1, 1, 2]
        n("Reshape", ["p0", "forme2"], ["xy"]),                        # [1, 2]
        n("Div", ["xy", "cote"], ["xy_n"]),
        n("Slice", ["point_labels", "z1", "un1", "axe1"], ["l0"]),     # [1, 1]
        n("Div", ["l0", "quatre"], ["l_n"]),
        # Zero-weight terms over the other inputs.
        n("ReduceSum", ["mask_input"], ["sm"], keepdims=0),
        n("ReduceSum", ["has_mask_input"], ["sh"], keepdims=0),
        n("ReduceMean", ["image_embed"], ["se"], keepdims=0),
        n("ReduceMean", ["high_res_feats_1"], ["s1"], keepdims=0),
        n("Add", ["sm", "sh"], ["a1"]), n("Add", ["a1", "se"], ["a2"]), n("Add", ["a2", "s1"], ["a3"]),
        n("Mul", ["a3", "zero"], ["nul"]),
        n("Add", ["six", "nul"], ["s3"]),
        n("Reshape", ["s3", "forme11"], ["s3r"]),
        n("Concat", ["l_n", "xy_n", "s3r"], ["iou_predictions"], axis=1),
    ]
    inits = [
        mg.const("z1", i64([0])), mg.const("un1", i64([1])), mg.const("axe1", i64([1])),
        mg.const("z2", i64([0, 0])), mg.const("un2", i64([1, 2])), mg.const("axes12", i64([1, 2])),
        mg.const("forme2", i64([1, 2])), mg.const("forme11", i64([1, 1])),
        mg.const("dix", np.float32(10)), mg.const("cote", np.float32(1024)), mg.const("quatre", np.float32(4)),
        mg.const("zero", np.float32(0)), mg.const("six", np.float32(0.6)),
        mg.const("decalages", np.array(DECALAGES, np.float32).reshape(1, 4, 1, 1)),
    ]
    entrees = [mg.tensor("image_embed", [1, 256, 64, 64]), mg.tensor("high_res_feats_0", [1, 32, 256, 256]),
               mg.tensor("high_res_feats_1", [1, 64, 128, 128]), mg.tensor("point_coords", [1, "n", 2]),
               mg.tensor("point_labels", [1, "n"]), mg.tensor("mask_input", [1, 1, 256, 256]),
               mg.tensor("has_mask_input", [1])]
    return mg.graph(nodes, entrees, [mg.tensor("masks", [1, 4, 256, 256]), mg.tensor("iou_predictions", [1, 4])],
                    inits, name="decodeur")


def make(folder):
    mg.save(encodeur(), folder, "selection_encodeur.onnx")
    mg.save(decodeur(), folder, "selection_decodeur.onnx")
    mg.save(encodeur(2), folder, "selection_encodeur_deux_sorties.onnx")
