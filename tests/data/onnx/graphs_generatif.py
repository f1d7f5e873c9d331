"""Graphs for the motion deblur and the generative fill: a small network shaped
like NAFNet (free batch, height and width; gated blocks whose channel
attention reads a local mean made of cumulative sums, the part the global-mean
rewrite replaces), and the fill's VAE encoder, denoiser and decoder with the
input and output names the fill expects, plus two faulty denoisers."""
import numpy as np
from onnx import TensorProto, helper

from make_graphs import const, graph, save, tensor


def naf_block(nodes, inits, rng, x, k, width):
    """One gated block: 1x1 expand, depthwise 3x3, simple gate, channel
    attention over a local mean, 1x1 project, residual."""
    p = f"/encoders.0/encoders.0.{k}/"
    w1 = (rng.standard_normal((2 * width, width, 1, 1)) / np.sqrt(width)).astype(np.float32)
    w2 = (rng.standard_normal((2 * width, 1, 3, 3)) / 3.0).astype(np.float32)
    ws = (rng.standard_normal((width, width, 1, 1)) / np.sqrt(width)).astype(np.float32)
    w3 = (rng.standard_normal((width, width, 1, 1)) / (4 * np.sqrt(width))).astype(np.float32)
    for name, w in (("w1", w1), ("w2", w2), ("ws", ws), ("w3", w3)):
        inits.append(const(f"{p}{name}", w))
    sca = p + "sca/sca.0/"
    nodes += [
        helper.make_node("Conv", [x, p + "w1"], [p + "e"], name=p + "conv1"),
        helper.make_node("Conv", [p + "e", p + "w2"], [p + "d"], group=2 * width, pads=[1, 1, 1, 1],
                         name=p + "conv2"),
        helper.make_node("Split", [p + "d"], [p + "g1", p + "g2"], axis=1, name=p + "sg/Split"),
        helper.make_node("Mul", [p + "g1", p + "g2"], [p + "g"], name=p + "sg/Mul"),
        # The mean of the rectangle above and left of each pixel, by
        # cumulative sums of the values and of ones.
        helper.make_node("CumSum", [p + "g", "axe_h"], [sca + "s1"], name=sca + "CumSum"),
        helper.make_node("CumSum", [sca + "s1", "axe_w"], [sca + "s2"], name=sca + "CumSum_1"),
        helper.make_node("Mul", [p + "g", "zero"], [sca + "z"], name=sca + "Mul"),
        helper.make_node("Add", [sca + "z", "un_f"], [sca + "u"], name=sca + "Add"),
        helper.make_node("CumSum", [sca + "u", "axe_h"], [sca + "n1"], name=sca + "CumSum_2"),
        helper.make_node("CumSum", [sca + "n1", "axe_w"], [sca + "n2"], name=sca + "CumSum_3"),
        helper.make_node("Div", [sca + "s2", sca + "n2"], [sca + "m"], name=sca + "Div"),
        helper.make_node("Conv", [sca + "m", p + "ws"], [p + "a"], name=p + "sca/sca.1/Conv"),
        helper.make_node("Mul", [p + "g", p + "a"], [p + "ga"], name=p + "Mul"),
        helper.make_node("Conv", [p + "ga", p + "w3"], [p + "o"], name=p + "conv3"),
        helper.make_node("Add", [x, p + "o"], [p + "y"], name=p + "Add"),
    ]
    return p + "y"


def nafnet(folder, name, width=16, blocks=2):
    rng = np.random.default_rng(31)
    nodes, inits = [], [const("axe_h", np.array(2, np.int64)), const("axe_w", np.array(3, np.int64)),
                        const("zero", np.float32(0)), const("un_f", np.float32(1))]
    inits.append(const("intro_w", (rng.standard_normal((width, 3, 3, 3)) / 6.0).astype(np.float32)))
    inits.append(const("ending_w", (rng.standard_normal((3, width, 3, 3)) / (12.0 * width)).astype(np.float32)))
    nodes.append(helper.make_node("Conv", ["input", "intro_w"], ["f"], pads=[1, 1, 1, 1], name="/intro/Conv"))
    x = "f"
    for k in range(blocks):
        x = naf_block(nodes, inits, rng, x, k, width)
    nodes += [helper.make_node("Conv", [x, "ending_w"], ["r"], pads=[1, 1, 1, 1], name="/ending/Conv"),
              helper.make_node("Add", ["input", "r"], ["output"], name="/Add")]
    dims = ["batch_size", 3, "height", "width"]
    save(graph(nodes, [tensor("input", dims)], [tensor("output", dims)], inits), folder, name)


def encoder(folder):
    """image [1, 3, 512, 512] in [-1, 1] -> mean and std [1, 4, 64, 64]."""
    rng = np.random.default_rng(5)
    nodes = [helper.make_node("AveragePool", ["image"], ["p"], kernel_shape=[8, 8], strides=[8, 8]),
             helper.make_node("Conv", ["p", "wm"], ["mean"]),
             helper.make_node("Conv", ["p", "ws"], ["sl"]),
             helper.make_node("Sigmoid", ["sl"], ["sg"]),
             helper.make_node("Mul", ["sg", "dixieme"], ["std"])]
    save(graph(nodes, [tensor("image", [1, 3, 512, 512])],
               [tensor("mean", [1, 4, 64, 64]), tensor("std", [1, 4, 64, 64])],
               [const("wm", (rng.standard_normal((4, 3, 1, 1)) * 2).astype(np.float32)),
                const("ws", rng.standard_normal((4, 3, 1, 1)).astype(np.float32)),
                const("dixieme", np.float32(0.1))]), folder, "generatif_encodeur.onnx")


def denoiser(folder, name, output="noise_pred", nan=False):
    """latent_input [2, 9, 64, 64] and timestep [1] -> a bounded prediction
    [2, 4, 64, 64] that depends on both; `nan` makes every value NaN."""
    rng = np.random.default_rng(6)
    nodes = [helper.make_node("Conv", ["latent_input", "w"], ["c"]),
             helper.make_node("Mul", ["timestep", "echelle_t"], ["ts"]),
             helper.make_node("Add", ["c", "ts"], ["ct"]),
             helper.make_node("Tanh", ["ct"], ["th" if nan else output])]
    inits = [const("w", (rng.standard_normal((4, 9, 1, 1)) / 3).astype(np.float32)),
             const("echelle_t", np.array([0.001], np.float32))]
    if nan:
        nodes += [helper.make_node("Sub", ["th", "deux"], ["neg"]), helper.make_node("Log", ["neg"], [output])]
        inits.append(const("deux", np.float32(2)))
    save(graph(nodes, [tensor("latent_input", [2, 9, 64, 64]), tensor("timestep", [1])],
               [tensor(output, [2, 4, 64, 64])], inits), folder, name)


def decoder(folder):
    """latents [1, 4, 64, 64] -> image [1, 3, 512, 512] in [0, 1]."""
    rng = np.random.default_rng(7)
    nodes = [helper.make_node("Conv", ["latents", "w"], ["c"]),
             helper.make_node("Resize", ["c", "", "echelles"], ["r"], mode="nearest"),
             helper.make_node("Sigmoid", ["r"], ["image"])]
    save(graph(nodes, [tensor("latents", [1, 4, 64, 64])], [tensor("image", [1, 3, 512, 512])],
               [const("w", (rng.standard_normal((3, 4, 1, 1)) * 2).astype(np.float32)),
                const("echelles", np.array([1, 1, 8, 8], np.float32))]), folder, "generatif_decodeur.onnx")


def make(folder):
    nafnet(folder, "deflou_nafnet.onnx")
    encoder(folder)
    denoiser(folder, "generatif_denoiseur.onnx")
    denoiser(folder, "generatif_denoiseur_eps.onnx", output="eps")
    denoiser(folder, "generatif_denoiseur_nan.onnx", nan=True)
    decoder(folder)
