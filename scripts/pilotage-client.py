#!/usr/bin/env python3
"""A small client of the local control socket: sends one request per
command-line argument ("command" or "command={json arguments}") and prints
each reply on a line of its own.

    scripts/pilotage-client.py [--dossier SUPPORT] [--client NAME] [--attente S] COMMAND[=JSON]...

The support folder holds "controle.sock" and "jeton" (ARL_CONTROLE_DOSSIER,
else the program's own). With --attente the client first waits up to S
seconds for the socket to appear and to answer get_status.
"""
import argparse
import json
import os
import socket
import sys
import time


def dossier_par_defaut():
    env = os.environ.get("ARL_CONTROLE_DOSSIER")
    if env:
        return env
    donnees = os.environ.get("XDG_DATA_HOME") or os.path.expanduser("~/.local/share")
    return os.path.join(donnees, "Ardelune Studio")


class Client:
    def __init__(self, dossier, nom):
        self.dossier = dossier
        self.nom = nom
        self.numero = 0
        self.tampon = b""
        self.s = None

    def connecter(self):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.connect(os.path.join(self.dossier, "controle.sock"))
        self.s = s
        with open(os.path.join(self.dossier, "jeton"), encoding="utf-8") as f:
            self.jeton = f.read().strip()

    def envoyer(self, commande, arguments=None, confirmer=False):
        self.numero += 1
        requete = {"id": self.numero, "commande": commande, "arguments": arguments or {}, "jeton": self.jeton}
        if self.nom:
            requete["client"] = self.nom
        if confirmer:
            requete["confirmer"] = True
        self.s.sendall(json.dumps(requete).encode() + b"\n")
        while b"\n" not in self.tampon:
            morceau = self.s.recv(65536)
            if not morceau:
                raise ConnectionError("connexion fermée avant la réponse")
            self.tampon += morceau
        ligne, self.tampon = self.tampon.split(b"\n", 1)
        return json.loads(ligne)


def attendre(client, secondes):
    """Until the socket answers get_status, or the time is up."""
    fin = time.monotonic() + secondes
    while True:
        try:
            client.connecter()
            if client.envoyer("get_status").get("ok"):
                return
        except (OSError, ConnectionError):
            pass
        if time.monotonic() > fin:
            raise TimeoutError("le pilotage ne répond pas")
        time.sleep(0.2)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--dossier", default=dossier_par_defaut())
    p.add_argument("--client", default="")
    p.add_argument("--attente", type=float, default=0)
    p.add_argument("--confirmer", action="store_true")
    p.add_argument("commandes", nargs="+")
    a = p.parse_args()
    c = Client(a.dossier, a.client)
    if a.attente > 0:
        attendre(c, a.attente)
    else:
        c.connecter()
    ok = True
    for texte in a.commandes:
        commande, _, arguments = texte.partition("=")
        r = c.envoyer(commande, json.loads(arguments) if arguments else {}, a.confirmer)
        print(json.dumps(r, ensure_ascii=False), flush=True)
        ok = ok and bool(r.get("ok"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
