#!/usr/bin/python3
"""Writes the identity graph the people tests run through the program's
factory: input "data" of 1 x 3 x 112 x 112, output "fc1" of 1 x 128, a fixed
unit vector (component k proportional to k + 1) plus 0 x the input's sum.

Usage: graphes_personnes.py OUTPUT_FOLDER"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

F32 = TensorProto.FLOAT


def identite_fixe(folder):
    v = np.arange(1, 129, dtype=np.float64)
    v = (v / np.linalg.norm(v)).astype(np.float32).reshape(1, 128)
    nodes = [helper.make_node("ReduceSum", ["data", "axes"], ["somme"], keepdims=1),
             helper.make_node("Reshape", ["somme", "forme"], ["plat"]),
             helper.make_node("Mul", ["plat", "zero"], ["nul"]),
             helper.make_node("Add", ["vecteur", "nul"], ["fc1"])]
    inits = [numpy_helper.from_array(v, "vecteur"), numpy_helper.from_array(np.float32(0), "zero"),
             numpy_helper.from_array(np.array([1, 2, 3], np.int64), "axes"),
             numpy_helper.from_array(np.array([1, 1], np.int64), "forme")]
    g = helper.make_graph(nodes, "identite_fixe", [helper.make_tensor_value_info("data", F32, [1, 3, 112, 112])],
                          [helper.make_tensor_value_info("fc1", F32, [1, 128])], initializer=inits)
    m = helper.make_model(g, opset_imports=[helper.make_opsetid("", 13)], producer_name="ardelune-tests")
    onnx.checker.check_model(m)
    onnx.save(m, os.path.join(folder, "identite_fixe.onnx"))


if __name__ == "__main__":
    os.makedirs(sys.argv[1], exist_ok=True)
    identite_fixe(sys.argv[1])
