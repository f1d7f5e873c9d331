"""Matting graphs with the contract's names and shapes whose matte is a
luminance threshold of the photo, for the matting tool's tests and benches.

- detourage_seuil_1024.onnx: "input_image" [1, 3, 1024, 1024], normalised
  with the default means and deviations, gives "output_image" [1, 1, 1024,
  1024], the logit PENTE * (L - 0.5) of the luminance L = 0.2126 R + 0.7152 G
  + 0.0722 B of the unnormalised input.
- detourage_luminance_512/: a graph with a config.json; "img" [1, 3, 512,
  512] taken as it is (means 0, deviations 1) gives two outputs, "aux" = 1 - L
  and "mask" = L, a probability.
- detourage_nan_512/: the same whose "mask" is NaN where L < 0.02 (L + 0 *
  log(L - 0.02)), as a graph that overflows somewhere gives."""
import json
import os

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

PENTE = 50.0
LUMINANCE = np.array([0.2126, 0.7152, 0.0722], np.float64)
MOYENNE = np.array([0.485, 0.456, 0.406], np.float64)
ECART = np.array([0.229, 0.224, 0.225], np.float64)


def _save(model, path):
    onnx.checker.check_model(model)
    onnx.save(model, path)


def _model(nodes, inputs, outputs, inits):
    g = helper.make_graph(nodes, "detourage", inputs, outputs, initializer=inits)
    return helper.make_model(g, opset_imports=[helper.make_opsetid("", 13)], producer_name="ardelune-tests")


def _info(name, dims):
    return helper.make_tensor_value_info(name, TensorProto.FLOAT, dims)


def _const(name, a):
    return numpy_helper.from_array(np.asarray(a, np.float32), name)


def seuil(path, side):
    # A 1 x 1 convolution: PENTE * (sum_c L_c (std_c x_c + mean_c) - 0.5).
    w = (PENTE * LUMINANCE * ECART).reshape(1, 3, 1, 1)
    b = np.array([PENTE * (float(np.dot(LUMINANCE, MOYENNE)) - 0.5)])
    _save(_model([helper.make_node("Conv", ["input_image", "w", "b"], ["output_image"])],
                 [_info("input_image", [1, 3, side, side])], [_info("output_image", [1, 1, side, side])],
                 [_const("w", w), _const("b", b)]), path)


def luminance(folder, side, nan=False):
    os.makedirs(folder, exist_ok=True)
    w = LUMINANCE.reshape(1, 3, 1, 1)
    nodes = [helper.make_node("Conv", ["img", "w"], ["lum"]), helper.make_node("Sub", ["un", "lum"], ["aux"])]
    inits = [_const("w", w), _const("un", 1.0)]
    if nan:
        nodes += [helper.make_node("Sub", ["lum", "seuil"], ["ecart"]), helper.make_node("Log", ["ecart"], ["log"]),
                  helper.make_node("Mul", ["log", "zero"], ["nul"]), helper.make_node("Add", ["lum", "nul"], ["mask"])]
        inits += [_const("seuil", 0.02), _const("zero", 0.0)]
    else:
        nodes.append(helper.make_node("Identity", ["lum"], ["mask"]))
    _save(_model(nodes, [_info("img", [1, 3, side, side])],
                 [_info("aux", [1, 1, side, side]), _info("mask", [1, 1, side, side])], inits),
          os.path.join(folder, "modele.onnx"))
    contrat = {"input": {"name": "img", "shape": [1, 3, side, side], "mean": [0, 0, 0], "std": [1, 1, 1]},
               "output": {"name": "mask", "shape": [1, 1, side, side], "values": "probability"}}
    with open(os.path.join(folder, "config.json"), "w") as f:
        json.dump(contrat, f)


def make(folder):
    seuil(os.path.join(folder, "detourage_seuil_1024.onnx"), 1024)
    luminance(os.path.join(folder, "detourage_luminance_512"), 512)
    luminance(os.path.join(folder, "detourage_nan_512"), 512, nan=True)
