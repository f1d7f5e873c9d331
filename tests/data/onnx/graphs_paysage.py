"""Landscape graphs with the panoptic model's contract: inputs
"pixel_values" [1, 3, H, W] and "pixel_mask" (int64, [1, 64, 64]); outputs
"logits" [1, Q, 251], "pred_masks" [1, Q, H/4, W/4] and "pred_boxes".

- paysage_trois.onnx, Q = 3: query 0 is sky (187, p = 1 / (1 + e^-4)),
  query 1 tree (184, p = 1 / (1 + e^-3)), query 2 another category at
  exactly p = 0.85 in float, so it is dropped. With g the channel mean of the
  normalised input averaged over 4 x 4 cells, the mask logits are 4 g (sky),
  -4 g (tree) and 0: the bright top of a photo is sky, the dark bottom tree;
- paysage_lent.onnx: the same after a chain of 200 products of 512 x 512
  matrices that depends on the input (a few tenths of a second), for stops;
- paysage_une_entree.onnx: no "pixel_mask", refused at loading;
- paysage_logits_250.onnx: logits of 250 values, refused after the run."""
import os

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = [helper.make_opsetid("", 13)]
F32 = TensorProto.FLOAT
I64 = TensorProto.INT64


def _save(nodes, inputs, outputs, inits, folder, name):
    model = helper.make_model(helper.make_graph(nodes, name, inputs, outputs, initializer=inits),
                              opset_imports=OPSET, producer_name="ardelune-tests")
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, name))


def _logits(classes=251):
    l = np.full((1, 3, classes), -1000.0, np.float32)
    rien = classes - 1
    l[0, 0, 187], l[0, 0, rien] = 0.0, -4.0
    l[0, 1, 184], l[0, 1, rien] = 0.0, -3.0
    l[0, 2, 100], l[0, 2, 101] = 0.0, np.float32(np.log(3.0 / 17.0))
    return l


def _corps(classes=251, avec_masque=True, logits_sortie="logits"):
    inits = [numpy_helper.from_array(_logits(classes), "logits_base"),
             numpy_helper.from_array(np.array([4.0, -4.0, 0.0], np.float32).reshape(1, 3, 1, 1), "pentes"),
             numpy_helper.from_array(np.float32(0), "zero_p"),
             numpy_helper.from_array(np.tile(np.array([0.5, 0.5, 1.0, 1.0], np.float32), (1, 3, 1)), "boites")]
    nodes = [helper.make_node("ReduceMean", ["pixel_values"], ["g_plein"], axes=[1], keepdims=1),
             helper.make_node("AveragePool", ["g_plein"], ["g"], kernel_shape=[4, 4], strides=[4, 4]),
             helper.make_node("Mul", ["g", "pentes"], ["pred_masks"])]
    if avec_masque:
        nodes += [helper.make_node("Cast", ["pixel_mask"], ["masque_f"], to=F32),
                  helper.make_node("ReduceMean", ["masque_f"], ["masque_m"], keepdims=0),
                  helper.make_node("Mul", ["masque_m", "zero_p"], ["masque_nul"]),
                  helper.make_node("Add", ["logits_base", "masque_nul"], [logits_sortie])]
    else:
        nodes.append(helper.make_node("Identity", ["logits_base"], [logits_sortie]))
    nodes.append(helper.make_node("Identity", ["boites"], ["pred_boxes"]))
    if not avec_masque:
        inits = [i for i in inits if i.name != "zero_p"]
    return nodes, inits


def _entrees(avec_masque=True):
    e = [helper.make_tensor_value_info("pixel_values", F32, [1, 3, "H", "W"])]
    if avec_masque:
        e.append(helper.make_tensor_value_info("pixel_mask", I64, [1, 64, 64]))
    return e


def _sorties(classes=251):
    return [helper.make_tensor_value_info("logits", F32, [1, 3, classes]),
            helper.make_tensor_value_info("pred_masks", F32, [1, 3, "hm", "wm"]),
            helper.make_tensor_value_info("pred_boxes", F32, [1, 3, 4])]


def make(folder):
    nodes, inits = _corps()
    _save(nodes, _entrees(), _sorties(), inits, folder, "paysage_trois.onnx")

    nodes, inits = _corps(logits_sortie="logits_vite")
    rng = np.random.default_rng(13)
    q, _ = np.linalg.qr(rng.standard_normal((512, 512)))
    inits += [numpy_helper.from_array(q.astype(np.float32), "m"),
              numpy_helper.from_array(np.ones((512, 512), np.float32), "uns"),
              numpy_helper.from_array(np.float32(0), "zero")]
    nodes += [helper.make_node("ReduceMean", ["pixel_values"], ["moyenne"], keepdims=0),
              helper.make_node("Mul", ["uns", "moyenne"], ["c0"])]
    precedent = "c0"
    for k in range(200):
        nodes.append(helper.make_node("MatMul", [precedent, "m"], [f"c{k + 1}"]))
        precedent = f"c{k + 1}"
    nodes += [helper.make_node("ReduceMean", [precedent], ["fin"], keepdims=0),
              helper.make_node("Mul", ["fin", "zero"], ["nul"]),
              helper.make_node("Add", ["logits_vite", "nul"], ["logits"])]
    _save(nodes, _entrees(), _sorties(), inits, folder, "paysage_lent.onnx")

    nodes, inits = _corps(avec_masque=False)
    _save(nodes, _entrees(False), _sorties(), inits, folder, "paysage_une_entree.onnx")

    nodes, inits = _corps(classes=250)
    _save(nodes, _entrees(), _sorties(250), inits, folder, "paysage_logits_250.onnx")
