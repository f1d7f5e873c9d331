#!/usr/bin/python3
"""Writes the CLIP model files the visual-search tests and benches use: a
vocabulary and merges file shaped like CLIP's, vision and text graphs with
CLIP's interface, and numpy's answers on them. No real CLIP model is made.

- vocab.json: 256 byte characters, the same with "</w>", one piece per merge
  rule, "<|startoftext|>" 49406 and "<|endoftext|>" 49407 (49,408 entries).
- merges.txt: a header and 48,894 rules: the words of MOTS built letter by
  letter first, then filler pairs of byte characters.
- vision.onnx: "pixel_values" [1,3,224,224] -> "image_embeds" [1,512], a fixed
  linear map: 32 x 32 average pooling, then a matrix whose first three
  columns are the mean of R, G and B.
- texte.onnx: "input_ids" [1,N] int64 -> "text_embeds" [1,512]: a gather over
  an embedding table of 49,408 rows, their mean, then a projection; the
  colour words point along R, G or B. texte_768.onnx returns 768 floats.
- reference.json: a test plane's tensor and embedding and some texts' ids and
  embeddings, as numpy computes them (plan.f32, tenseur.f32: raw floats).

Usage: graphes_clip.py OUTPUT_FOLDER"""
import json
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

MOTS = ["rouge", "vert", "bleu", "chien", "chat", "plage", "église", "portrait", "photo", "une", "un", "de",
        "la", "le", "mer", "ciel", "montagne", "ville", "nuit", "soleil", "a", "dog", "s", "t", "red", "green",
        "blue", "sea", "sky", "beach", "cat"]
COULEURS = {"rouge": 0, "red": 0, "vert": 1, "green": 1, "bleu": 2, "blue": 2}
N_FUSIONS = 48894
DEBUT, FIN = 49406, 49407
MOYENNES = np.array([0.48145467, 0.4578275, 0.40821072], np.float32)
ECARTS = np.array([0.26862955, 0.2613026, 0.2757771], np.float32)


def table_octets():
    imprimables = list(range(33, 127)) + list(range(161, 173)) + list(range(174, 256))
    t, suivant = {}, 256
    for b in range(256):
        if b in imprimables:
            t[b] = chr(b)
        else:
            t[b] = chr(suivant)
            suivant += 1
    return t


def piece(mot):
    """The vocabulary's text of a whole word: its bytes mapped, then "</w>"."""
    octets = table_octets()
    return "".join(octets[b] for b in mot.encode("utf-8")) + "</w>"


def vocabulaire():
    octets = table_octets()
    base = [octets[b] for b in range(256)]
    jetons = base + [c + "</w>" for c in base]
    regles, vus, resultats = [], set(), set(jetons)

    def ajouter(g, d):
        r = g + " " + d
        if r in vus or (g + d) in resultats or len(regles) >= N_FUSIONS:
            return
        vus.add(r)
        resultats.add(g + d)
        regles.append((g, d))

    for mot in MOTS:
        unites = ["".join(octets[b] for b in c.encode("utf-8")) for c in mot]
        for u in unites:  # a character of several bytes first
            for k in range(1, len(u)):
                ajouter(u[:k], u[k])
        unites[-1] += "</w>"
        gauche = unites[0]
        for u in unites[1:]:
            ajouter(gauche, u)
            gauche += u
    alnum = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
    for a in base:
        for b in base + [c + "</w>" for c in base]:
            if len(regles) >= N_FUSIONS:
                break
            if a in alnum and b.replace("</w>", "") in alnum:
                continue
            ajouter(a, b)
    assert len(regles) == N_FUSIONS, len(regles)
    jetons += [g + d for g, d in regles]
    jetons += ["<|startoftext|>", "<|endoftext|>"]
    assert len(jetons) == 49408 and len(set(jetons)) == 49408
    return {j: i for i, j in enumerate(jetons)}, regles


def sauver(graphe, nom, dossier):
    m = helper.make_model(graphe, opset_imports=[helper.make_opsetid("", 13)], producer_name="ardelune-tests")
    m.ir_version = 8
    onnx.checker.check_model(m)
    onnx.save(m, os.path.join(dossier, nom))


def matrice_vision():
    rng = np.random.default_rng(7)
    w = (rng.standard_normal((147, 512)) * 0.002).astype(np.float32)
    w[:, :3] = 0
    for c in range(3):
        w[c * 49:(c + 1) * 49, c] = 1.0 / 49
    return w


def vision(dossier, w):
    noeuds = [helper.make_node("AveragePool", ["pixel_values"], ["pool"], kernel_shape=[32, 32], strides=[32, 32]),
              helper.make_node("Reshape", ["pool", "forme"], ["plat"]),
              helper.make_node("MatMul", ["plat", "w"], ["image_embeds"])]
    inits = [numpy_helper.from_array(w, "w"), numpy_helper.from_array(np.array([1, 147], np.int64), "forme")]
    g = helper.make_graph(noeuds, "clip_vision_essai",
                          [helper.make_tensor_value_info("pixel_values", TensorProto.FLOAT, [1, 3, 224, 224])],
                          [helper.make_tensor_value_info("image_embeds", TensorProto.FLOAT, [1, 512])], initializer=inits)
    sauver(g, "vision.onnx", dossier)


def tables_texte(jetons, sortie):
    rng = np.random.default_rng(11)
    table = (rng.standard_normal((49408, 8)) * 0.05).astype(np.float32)
    for mot, c in COULEURS.items():
        table[jetons[piece(mot)]] = 0
        table[jetons[piece(mot)], c] = 3.0
    p = (rng.standard_normal((8, sortie)) * 0.02).astype(np.float32)
    p[:3, :3] = np.eye(3, dtype=np.float32)
    return table, p


def texte(dossier, nom, table, p):
    noeuds = [helper.make_node("Gather", ["table", "input_ids"], ["plongements"], axis=0),
              helper.make_node("ReduceMean", ["plongements"], ["moyenne"], axes=[1], keepdims=0),
              helper.make_node("MatMul", ["moyenne", "p"], ["text_embeds"])]
    inits = [numpy_helper.from_array(table, "table"), numpy_helper.from_array(p, "p")]
    g = helper.make_graph(noeuds, "clip_texte_essai",
                          [helper.make_tensor_value_info("input_ids", TensorProto.INT64, [1, "n"])],
                          [helper.make_tensor_value_info("text_embeds", TensorProto.FLOAT, [1, p.shape[1]])],
                          initializer=inits)
    sauver(g, nom, dossier)


def unitaire(v):
    v = v.astype(np.float64)
    return (v / np.sqrt(np.sum(v * v))).astype(np.float32)


def main(dossier):
    os.makedirs(dossier, exist_ok=True)
    jetons, regles = vocabulaire()
    with open(os.path.join(dossier, "vocab.json"), "w", encoding="utf-8") as f:
        json.dump(jetons, f, ensure_ascii=False)
    with open(os.path.join(dossier, "merges.txt"), "w", encoding="utf-8") as f:
        f.write("#version: 0.2\n")
        for g, d in regles:
            f.write(g + " " + d + "\n")
    w = matrice_vision()
    vision(dossier, w)
    table, p = tables_texte(jetons, 512)
    texte(dossier, "texte.onnx", table, p)
    texte(dossier, "texte_768.onnx", *tables_texte(jetons, 768))

    # A plane with a gradient in each channel and a bright block, interleaved.
    y, x = np.mgrid[0:224, 0:224].astype(np.float32)
    plan = np.stack([x / 223, y / 223, (x + y) / 446], axis=-1).astype(np.float32)
    plan[10:60, 150:200, 0] = 1.0
    plan.tofile(os.path.join(dossier, "plan.f32"))
    tenseur = ((plan - MOYENNES) / ECARTS).astype(np.float32).transpose(2, 0, 1).copy()
    tenseur.tofile(os.path.join(dossier, "tenseur.f32"))
    pool = tenseur.reshape(3, 7, 32, 7, 32).mean(axis=(2, 4), dtype=np.float64).reshape(1, 147)
    image = unitaire(pool.astype(np.float32) @ w)[0]
    textes = []
    for phrase in ["rouge", "une plage", "un chien rouge", "blue sea", "la montagne de nuit"]:
        ids = [DEBUT] + [jetons[piece(m)] for m in phrase.split()] + [FIN]
        v = unitaire(table[ids].mean(axis=0, dtype=np.float64).astype(np.float32) @ p)
        textes.append({"texte": phrase, "ids": ids, "vecteur": [float(a) for a in v]})
    reference = {"image": [float(a) for a in image], "textes": textes,
                 "jetons": {m: jetons[piece(m)] for m in MOTS}}
    with open(os.path.join(dossier, "reference.json"), "w", encoding="utf-8") as f:
        json.dump(reference, f, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
