"""Depth graphs with the depth model's contract: input "pixel_values"
[1, 3, h, w], output "predicted_depth" [1, h, w].

- profondeur_rampe.onnx: the disparity is R + 0.5 G + 0.25 B of the
  normalised input, so an image whose red ramps across gives a ramp depth;
- profondeur_lente.onnx: the same disparity after a chain of 200 products of
  512 x 512 matrices that depends on the input (a few tenths of a second),
  for stops;
- profondeur_deux_sorties.onnx: a second output, refused at loading;
- profondeur_forme_4d.onnx: the disparity as [1, 1, h, w], refused at run."""
import os

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = [helper.make_opsetid("", 13)]
F32 = TensorProto.FLOAT


def _save(nodes, inputs, outputs, inits, folder, name):
    model = helper.make_model(helper.make_graph(nodes, name, inputs, outputs, initializer=inits),
                              opset_imports=OPSET, producer_name="ardelune-tests")
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, name))


def _disparite(sortie="d"):
    """pixel_values -> [1, h, w] weighted channel sum."""
    poids = numpy_helper.from_array(np.array([1.0, 0.5, 0.25], np.float32).reshape(1, 3, 1, 1), "poids")
    axes = numpy_helper.from_array(np.array([1], np.int64), "axe_canaux")
    nodes = [helper.make_node("Mul", ["pixel_values", "poids"], ["pondere"]),
             helper.make_node("ReduceSum", ["pondere", "axe_canaux"], [sortie], keepdims=0)]
    return nodes, [poids, axes]


def make(folder):
    entree = helper.make_tensor_value_info("pixel_values", F32, [1, 3, "h", "w"])
    sortie = helper.make_tensor_value_info("predicted_depth", F32, [1, "h", "w"])
    nodes, inits = _disparite("predicted_depth")
    _save(nodes, [entree], [sortie], inits, folder, "profondeur_rampe.onnx")

    # The chain starts from the input's mean so that nothing folds at load;
    # an orthogonal matrix keeps the values bounded; the chain's mean times
    # zero is added to the disparity.
    nodes, inits = _disparite("d")
    rng = np.random.default_rng(11)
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
              helper.make_node("Add", ["d", "nul"], ["predicted_depth"])]
    _save(nodes, [entree], [sortie], inits, folder, "profondeur_lente.onnx")

    nodes, inits = _disparite("predicted_depth")
    nodes.append(helper.make_node("Identity", ["predicted_depth"], ["copie"]))
    _save(nodes, [entree], [sortie, helper.make_tensor_value_info("copie", F32, [1, "h", "w"])], inits, folder,
          "profondeur_deux_sorties.onnx")

    nodes, inits = _disparite("d")
    inits.append(numpy_helper.from_array(np.array([1], np.int64), "axe_un"))
    nodes.append(helper.make_node("Unsqueeze", ["d", "axe_un"], ["predicted_depth"]))
    _save(nodes, [entree], [helper.make_tensor_value_info("predicted_depth", F32, [1, 1, "h", "w"])], inits, folder,
          "profondeur_forme_4d.onnx")
