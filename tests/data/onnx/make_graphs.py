#!/usr/bin/python3
"""Writes the small ONNX graphs the AI runtime's tests and benches open, and
turns the float cases of Debian's libonnx-testdata (conv, resize,
depth-to-space, softmax, layer normalisation, gemm) into raw files the tests
read without protobuf.

Usage: make_graphs.py OUTPUT_FOLDER [TESTDATA_FOLDER]"""
import os
import sys

import numpy as np
import onnx

import graphs_visage
from onnx import TensorProto, helper, numpy_helper

OPSET = [helper.make_opsetid("", 13)]
F32 = TensorProto.FLOAT


def save(model, folder, name):
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, name))


def graph(nodes, inputs, outputs, initializers=(), name="g"):
    g = helper.make_graph(nodes, name, inputs, outputs, initializer=list(initializers))
    return helper.make_model(g, opset_imports=OPSET, producer_name="ardelune-tests")


def tensor(name, dims, elem=F32):
    return helper.make_tensor_value_info(name, elem, dims)


def const(name, array):
    return numpy_helper.from_array(np.asarray(array), name)


def affine(folder, name, side, scale, offset):
    """y = scale * x + offset over [1, 3, side, side]."""
    save(graph([helper.make_node("Mul", ["x", "a"], ["ax"]), helper.make_node("Add", ["ax", "b"], ["y"])],
               [tensor("x", [1, 3, side, side])], [tensor("y", [1, 3, side, side])],
               [const("a", np.float32(scale)), const("b", np.float32(offset))]), folder, name)


def nearest(folder, name, side, factor):
    """Nearest-neighbour enlargement by factor over [1, 3, side, side]."""
    save(graph([helper.make_node("Resize", ["x", "", "scales"], ["y"], mode="nearest")],
               [tensor("x", [1, 3, side, side])], [tensor("y", [1, 3, side * factor, side * factor])],
               [const("scales", np.array([1, 1, factor, factor], np.float32))]), folder, name)


def make_graphs(folder):
    affine(folder, "plus_un_64.onnx", 64, 1.0, 1.0)
    affine(folder, "affine_64.onnx", 64, 0.5, 0.25)
    affine(folder, "plus_un_8.onnx", 8, 1.0, 1.0)
    nearest(folder, "plus_proche_x2_32.onnx", 32, 2)
    nearest(folder, "plus_proche_x2_512.onnx", 512, 2)
    nearest(folder, "plus_proche_x4_256.onnx", 256, 4)
    # Several inputs: a + b; and three inputs giving a + b and b * c.
    save(graph([helper.make_node("Add", ["a", "b"], ["s"])], [tensor("a", [2, 3]), tensor("b", [2, 3])],
               [tensor("s", [2, 3])]), folder, "deux_entrees.onnx")
    save(graph([helper.make_node("Add", ["a", "b"], ["s"]), helper.make_node("Mul", ["b", "c"], ["p"])],
               [tensor("a", [4]), tensor("b", [4]), tensor("c", [4])], [tensor("s", [4]), tensor("p", [4])]),
         folder, "trois_entrees.onnx")
    # Free dimensions: y = 2x over [batch, c, h, w]; and graphs that only
    # run when the free dimensions take given values (a reshape to a fixed
    # element count): 3 x 1024 x 1024 in four dimensions, 77 x 77 in three.
    save(graph([helper.make_node("Mul", ["x", "deux"], ["y"])], [tensor("x", ["batch", "c", "h", "w"])],
               [tensor("y", ["batch", "c", "h", "w"])], [const("deux", np.float32(2))]), folder,
         "dimensions_libres.onnx")
    for name, dims, count in (("libre_4d.onnx", ["n", "c", "h", "w"], 3 * 1024 * 1024),
                              ("libre_3d.onnx", ["n", "t", "u"], 77 * 77),
                              ("libre_2d.onnx", ["n", "t"], 1)):
        save(graph([helper.make_node("Reshape", ["x", "forme"], ["y"])], [tensor("x", dims)], [tensor("y", [count])],
                   [const("forme", np.array([count], np.int64))]), folder, name)
    # A fixed-shape graph for the warm-up: [1, 3, 16, 16] -> sum.
    save(graph([helper.make_node("ReduceSum", ["x"], ["y"], keepdims=0)], [tensor("x", [1, 3, 16, 16])],
               [tensor("y", [])]), folder, "forme_fixe.onnx")
    # A slow chain of matrix products (64 of 256 x 256), 16 MB of weights.
    rng = np.random.default_rng(7)
    nodes, inits, previous = [], [], "x"
    for k in range(64):
        w = (rng.standard_normal((256, 256)) / 16.0).astype(np.float32)
        inits.append(const(f"w{k}", w))
        nodes.append(helper.make_node("MatMul", [previous, f"w{k}"], [f"m{k}"]))
        previous = f"m{k}"
    nodes.append(helper.make_node("Identity", [previous], ["y"]))
    save(graph(nodes, [tensor("x", [256, 256])], [tensor("y", [256, 256])], inits), folder, "chaine_matmul.onnx")
    # Half precision: a float16 graph, and a float graph with a float16 output.
    save(graph([helper.make_node("Add", ["x", "x"], ["y"])], [tensor("x", [1, 4], TensorProto.FLOAT16)],
               [tensor("y", [1, 4], TensorProto.FLOAT16)]), folder, "float16.onnx")
    save(graph([helper.make_node("Cast", ["x"], ["y"], to=TensorProto.FLOAT16)], [tensor("x", [1, 4])],
               [tensor("y", [1, 4], TensorProto.FLOAT16)]), folder, "sortie_float16.onnx")

    # For the float16 rewrite: a convolution, its bias in packed float_data, a
    # Cast to INT64 and back, an enlargement whose scales come from a
    # Constant node, and value_info entries.
    w = (rng.standard_normal((4, 3, 3, 3)) / 4.0).astype(np.float32)
    bias = helper.make_tensor("bias", TensorProto.FLOAT, [4], [0.5, -0.25, 0.125, 1.0])
    nodes = [helper.make_node("Conv", ["x", "w", "bias"], ["c"], pads=[1, 1, 1, 1], name="conv"),
             helper.make_node("Relu", ["c"], ["r"], name="relu"),
             helper.make_node("Cast", ["r"], ["ri"], to=TensorProto.INT64, name="vers_entier"),
             helper.make_node("Cast", ["ri"], ["rf"], to=TensorProto.FLOAT, name="vers_flottant"),
             helper.make_node("Constant", [], ["echelles"], name="echelles",
                              value=numpy_helper.from_array(np.array([1, 1, 2, 2], np.float32), "echelles_v")),
             helper.make_node("Resize", ["rf", "", "echelles"], ["y"], mode="nearest", name="agrandir")]
    g = graph(nodes, [tensor("x", [1, 3, 8, 8])], [tensor("y", [1, 4, 16, 16])], [const("w", w), bias])
    g.graph.value_info.extend([tensor("c", [1, 4, 8, 8]), tensor("echelles", [4])])
    save(g, folder, "demi_precision.onnx")
    # A local mean by cumulative sums in a "/sca/sca.0/" group, read by one
    # node of the next block.
    un = const("un", np.array(1, np.int64))
    deux = const("deux_axes", np.array(2, np.int64))
    p = "/blocs.0/sca/sca.0/"
    nodes = [helper.make_node("CumSum", ["x", "deux_axes"], ["s1"], name=p + "CumSum"),
             helper.make_node("CumSum", ["s1", "un"], ["s2"], name=p + "CumSum_1"),
             helper.make_node("Mul", ["s2", "quart"], ["m"], name=p + "Mul"),
             helper.make_node("Mul", ["x", "m"], ["y"], name="/blocs.0/Mul")]
    g = graph(nodes, [tensor("x", [1, 4, 8, 8])], [tensor("y", [1, 4, 8, 8])],
              [un, deux, const("quart", np.float32(0.25))])
    g.graph.value_info.extend([tensor("s1", [1, 4, 8, 8]), tensor("m", [1, 4, 8, 8])])
    save(g, folder, "moyennes_locales.onnx")
    # Resize scales computed by a node: the float16 variant of this graph does
    # not load.
    nodes = [helper.make_node("Mul", ["base", "deux_f"], ["s"], name="echelles"),
             helper.make_node("Resize", ["x", "", "s"], ["y"], mode="nearest", name="agrandir")]
    save(graph(nodes, [tensor("x", [1, 1, 4, 4])], [tensor("y", [1, 1, 8, 8])],
               [const("base", np.array([1, 1, 1, 1], np.float32)),
                const("deux_f", np.array([1, 1, 2, 2], np.float32))]), folder, "echelles_calculees.onnx")


FAMILIES = ("test_conv", "test_resize", "test_depthtospace", "test_softmax", "test_layer_normalization", "test_gemm")


def read_tensor(path):
    t = TensorProto()
    with open(path, "rb") as f:
        t.ParseFromString(f.read())
    return numpy_helper.to_array(t)


def convert_cases(folder, testdata):
    """One line per float case in cas.tsv: name, model path, then for each
    input and output 'i' or 'o' and its shape ('x'-joined, '-' for a
    scalar); the values, float32 little-endian, one file <name>.bin, inputs
    then outputs in order."""
    node = os.path.join(testdata, "data", "node")
    lines = []
    for name in sorted(os.listdir(node)) if os.path.isdir(node) else []:
        if not name.startswith(FAMILIES) or name.startswith(("test_convinteger", "test_convtranspose")):
            continue
        case = os.path.join(node, name)
        model = onnx.load(os.path.join(case, "model.onnx"))
        data = os.path.join(case, "test_data_set_0")
        graph_inputs = [i for i in model.graph.input if i.name not in {x.name for x in model.graph.initializer}]
        inputs = [read_tensor(os.path.join(data, f"input_{k}.pb")) for k in range(len(graph_inputs))]
        outputs = [read_tensor(os.path.join(data, f"output_{k}.pb")) for k in range(len(model.graph.output))]
        if not all(a.dtype == np.float32 for a in inputs + outputs):
            continue  # the facade feeds and reads floats only
        fields = [name, os.path.join(case, "model.onnx")]
        for kind, arrays in (("i", inputs), ("o", outputs)):
            for a in arrays:
                fields.append(kind + ":" + ("x".join(str(d) for d in a.shape) if a.shape else "-"))
        with open(os.path.join(folder, name + ".bin"), "wb") as f:
            for a in inputs + outputs:
                f.write(np.ascontiguousarray(a, dtype="<f4").tobytes())
        lines.append("\t".join(fields))
    with open(os.path.join(folder, "cas.tsv"), "w") as f:
        f.write("\n".join(lines) + ("\n" if lines else ""))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    make_graphs(folder)
    __import__("graphs_selection").make(folder)
    __import__("graphs_generatif").make(folder)
    for module in ("graphs_paysage", "graphs_profondeur"): __import__(module).make(folder)
    graphs_visage.make(folder)
    cases = os.path.join(folder, "onnx-testdata")
    os.makedirs(cases, exist_ok=True)
    convert_cases(cases, sys.argv[2] if len(sys.argv) > 2 else "/usr/share/libonnx-testdata")
    __import__("graphs_detourage").make(folder)
    with open(os.path.join(folder, "fait"), "w") as f:
        f.write("ok\n")


if __name__ == "__main__":
    main()
