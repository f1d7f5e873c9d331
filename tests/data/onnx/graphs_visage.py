"""Face graphs for the face detector, face mesh and identity tests: detectors
with fixed outputs, a mesh whose presence logit follows the crop's mean, the
identity encoder as a linear map of the channel means, and the real BlazeFace
front detector behind a wrapper with the outputs the program reads."""
import os

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

F32 = TensorProto.FLOAT
OPSET = [helper.make_opsetid("", 13)]
ANCHORS = 896


def _save(model, folder, name):
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, name))


def _model(nodes, inputs, outputs, inits):
    g = helper.make_graph(nodes, "visage", inputs, outputs, initializer=inits)
    return helper.make_model(g, opset_imports=OPSET, producer_name="ardelune-tests")


def _value(name, dims):
    return helper.make_tensor_value_info(name, F32, dims)


def _const(name, array):
    return numpy_helper.from_array(np.asarray(array, dtype=np.float32), name)


def _fixed_detector(folder, name, faces, output_names=("regressors", "classificators")):
    """Outputs fixed tables plus 0 x the input's sum; `faces` lists (anchor,
    logit, 16 regressors); the other anchors score -100."""
    reg = np.zeros((1, ANCHORS, 16), np.float32)
    cls = np.full((1, ANCHORS, 1), -100.0, np.float32)
    for anchor, logit, values in faces:
        cls[0, anchor, 0] = logit
        reg[0, anchor, :] = values
    nodes = [helper.make_node("ReduceSum", ["input", "axes"], ["somme"], keepdims=0),
             helper.make_node("Mul", ["somme", "zero"], ["nul"]),
             helper.make_node("Add", ["reg", "nul"], [output_names[0]]),
             helper.make_node("Add", ["cls", "nul"], [output_names[1]])]
    inits = [_const("reg", reg), _const("cls", cls), _const("zero", np.float32(0)),
             numpy_helper.from_array(np.array([1, 2, 3], np.int64), "axes")]
    _save(_model(nodes, [_value("input", [1, 128, 128, 3])],
                 [_value(output_names[0], [1, ANCHORS, 16]), _value(output_names[1], [1, ANCHORS, 1])], inits),
          folder, name)


def _mesh(folder):
    """Point k at crop pixel (20 + 10 (k mod 22), 20 + 10 (k div 22), k / 100),
    point 0 at (192, 128, 0); presence logit 10 x mean(input) - 5."""
    k = np.arange(478)
    pts = np.stack([20.0 + 10.0 * (k % 22), 20.0 + 10.0 * (k // 22), k / 100.0], axis=1).astype(np.float32)
    pts[0] = (192.0, 128.0, 0.0)
    nodes = [helper.make_node("ReduceMean", ["input_12"], ["moyenne"], keepdims=1),
             helper.make_node("Mul", ["moyenne", "dix"], ["m10"]),
             helper.make_node("Sub", ["m10", "cinq"], ["Identity_1"]),
             helper.make_node("Mul", ["moyenne", "zero"], ["nul"]),
             helper.make_node("Add", ["points", "nul"], ["Identity"])]
    inits = [_const("points", pts.reshape(1, 1, 1, 1434)), _const("dix", np.float32(10)),
             _const("cinq", np.float32(5)), _const("zero", np.float32(0))]
    _save(_model(nodes, [_value("input_12", [1, 256, 256, 3])],
                 [_value("Identity", [1, 1, 1, 1434]), _value("Identity_1", [1, 1, 1, 1])], inits),
          folder, "visage_maillage.onnx")


def identity_weights(size):
    """W[c, k] = cos(0.1 k + c), bias[k] = 0.01 k - 0.5."""
    k = np.arange(size)
    w = np.stack([np.cos(0.1 * k + c) for c in range(3)]).astype(np.float32)
    return w, (0.01 * k - 0.5).astype(np.float32)


def _identity(folder, name, size, scale):
    w, b = identity_weights(size)
    nodes = [helper.make_node("GlobalAveragePool", ["data"], ["moyennes"]),
             helper.make_node("Flatten", ["moyennes"], ["plat"]),
             helper.make_node("MatMul", ["plat", "w"], ["produit"]),
             helper.make_node("Add", ["produit", "b"], ["affine"]),
             helper.make_node("Mul", ["affine", "echelle"], ["fc1"])]
    _save(_model(nodes, [_value("data", [1, 3, 112, 112])], [_value("fc1", [1, size])],
                 [_const("w", w), _const("b", b), _const("echelle", np.float32(scale))]), folder, name)


def _blazeface(folder, testdata):
    """The real front detector, its four outputs joined into the 896 x 16
    "regressors" and 896 x 1 "classificators"."""
    source = os.path.join(testdata, "onnx", "face_detection_front_128x128_barracuda.onnx")
    if not os.path.isfile(source):
        return
    m = onnx.load(source)
    m.graph.node.extend([
        helper.make_node("Concat", ["Identity_2:0", "Identity_3:0"], ["regressors"], axis=1, name="regressors"),
        helper.make_node("Concat", ["Identity:0", "Identity_1:0"], ["classificators"], axis=1,
                         name="classificators")])
    del m.graph.output[:]
    m.graph.output.extend([_value("regressors", [1, ANCHORS, 16]), _value("classificators", [1, ANCHORS, 1])])
    _save(m, folder, "blazeface_front_896.onnx")


def make(folder):
    # A face at anchor 272 (cell 8, 8 of the 16 x 16 grid, centre 0.53125):
    # a 32-pixel box, eyes 16 pixels apart, level or one above the other.
    level = [0, 0, 32, 32, -8, -4, 8, -4, 0, 0, 0, 6, -12, 0, 12, 0]
    turned = [0, 0, 32, 32, 0, -8, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0]
    _fixed_detector(folder, "visage_detecteur.onnx", [(272, 10.0, level)])
    _fixed_detector(folder, "visage_detecteur_tourne.onnx", [(272, 61.0, turned)])
    # Two faces far apart, the weaker first in anchor order.
    _fixed_detector(folder, "visage_detecteur_deux.onnx",
                    [(102, 2.0, level), (272, 10.0, level)])
    _fixed_detector(folder, "visage_detecteur_noms.onnx", [(272, 10.0, level)], ("boites", "scores"))
    _mesh(folder)
    _identity(folder, "identite.onnx", 128, 1.0)
    _identity(folder, "identite_nulle.onnx", 128, 0.0)
    _identity(folder, "identite_512.onnx", 512, 1.0)
    # Graphs that run but give no face tensors: one mean value.
    for name, side in (("visage_detecteur_faux.onnx", 128), ("visage_maillage_faux.onnx", 256)):
        _save(_model([helper.make_node("ReduceMean", ["input"], ["moyenne"], keepdims=1)],
                     [_value("input", [1, side, side, 3])], [_value("moyenne", [1, 1, 1, 1])], []), folder, name)
    # The real graph comes from the build's test files (ARL_TESTDATA_DIR).
    _blazeface(folder, os.environ.get("ARL_TESTDATA_DIR", ""))
