#!/usr/bin/env python3
"""The render-feedback service as the tests need it, on the loopback: one
POST address "/retour.php" taking multipart/form-data, the kinds of request
named by the field "etape" (ouvrir, morceau, terminer, etat), sessions kept
in memory, chunk digests checked. Replies can be scripted by kind and
occurrence (status, JSON body, headers, a dropped connection, the reply
lost after the request was handled).

Usage: serveur_retour.py SCRIPT.json JOURNAL.jsonl [--partage]
SCRIPT: {"taille_morceau": N, "regles": [{"etape": "morceau", "numeros": [1, 2],
         "statut": 429, "corps": {...}, "entetes": {"Retry-After": "0"},
         "couper": false, "apres_traitement": false, "delai": 0}]}
With "tls" in SCRIPT it serves HTTPS with that certificate.
Prints the port on its first line, then serves until killed; each request
is one line of JOURNAL. With --partage it ends when its standard input
closes, and serves two more addresses for a program that runs its tests one
after the other on it: POST "/liberer" answers {"libre": true} once no other
connection is open or waiting (within 2 s, none held by a rule's delay), POST "/remettre" with
{"script": ..., "journal": path} starts afresh on that script and journal."""
import hashlib
import json
import os
import secrets
import select
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

partage = "--partage" in sys.argv[3:]
script, journal, chemin_journal, taille_morceau, regles, sessions, compteurs = None, None, None, 0, [], {}, {}
# Connections open, counted from their accept to their close, and requests
# being answered.
connexions, en_cours = 0, 0
changement = threading.Condition()


def commencer(nouveau, chemin):
    global script, journal, chemin_journal, taille_morceau, regles, sessions, compteurs
    if journal is not None:
        journal.close()
    script, chemin_journal = nouveau, chemin
    journal = open(chemin, "a", buffering=1)
    taille_morceau = int(script.get("taille_morceau", 1 << 20))
    regles = script.get("regles", [])
    sessions, compteurs = {}, {}


commencer(json.load(open(sys.argv[1])), sys.argv[2])


def lire_multipart(corps: bytes, type_contenu: str):
    limite = None
    for morceau in type_contenu.split(";"):
        morceau = morceau.strip()
        if morceau.startswith("boundary="):
            limite = morceau[len("boundary="):].strip('"').encode()
    champs, ordre = {}, []
    if limite is None:
        return champs, ordre
    for partie in corps.split(b"--" + limite)[1:]:
        if partie.startswith(b"--"):
            break
        partie = partie[2:] if partie.startswith(b"\r\n") else partie
        tete, _, valeur = partie.partition(b"\r\n\r\n")
        if valeur.endswith(b"\r\n"):
            valeur = valeur[:-2]
        nom = None
        for ligne in tete.split(b"\r\n"):
            if ligne.lower().startswith(b"content-disposition"):
                for p in ligne.split(b";"):
                    p = p.strip()
                    if p.startswith(b"name="):
                        nom = p[5:].strip(b'"').decode()
        if nom is not None:
            champs[nom] = valeur
            ordre.append(nom)
    return champs, ordre


def etat_de(s):
    return {"etat": s["etat"], "taille": s["taille"], "taille_morceau": s["taille_morceau"],
            "nombre_morceaux": s["nombre"], "recus": sorted(s["recus"])}


def traiter(champs):
    etape = champs.get("etape", b"").decode()
    if etape == "ouvrir":
        taille = int(champs["taille"])
        jeton = secrets.token_hex(16)
        nombre = (taille + taille_morceau - 1) // taille_morceau
        sessions[jeton] = {"taille": taille, "taille_morceau": taille_morceau, "nombre": nombre, "recus": set(),
                           "etat": "en_cours", "empreinte": champs["empreinte"].decode(), "donnees": {}}
        return 201, {"jeton": jeton, "taille_morceau": taille_morceau, "nombre_morceaux": nombre}
    s = sessions.get(champs.get("jeton", b"").decode())
    if s is None:
        return 404, {"erreur": "envoi_inconnu"}
    if etape == "etat":
        return 200, etat_de(s)
    if etape == "morceau":
        if s["etat"] != "en_cours":
            return 409, {"erreur": "envoi_termine"}
        donnees = champs.get("donnees", b"")
        if hashlib.sha256(donnees).hexdigest() != champs.get("empreinte_morceau", b"").decode():
            return 400, {"erreur": "morceau_corrompu"}
        index = int(champs["index"])
        s["recus"].add(index)
        s["donnees"][index] = hashlib.sha256(donnees).hexdigest()
        return 200, {}
    if etape == "terminer":
        manquants = [i for i in range(s["nombre"]) if i not in s["recus"]]
        if manquants:
            return 409, {"erreur": "morceaux_manquants", "manquants": manquants}
        s["etat"] = "complet"
        return 200, {"etat": "complet"}
    return 400, {"erreur": "etape_inconnue"}


class Gestion(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body leave at once: no 40 ms stall on the client's delayed ACK.
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def setup(self):
        global connexions
        with changement:
            connexions += 1
        super().setup()

    def finish(self):
        global connexions
        try:
            super().finish()
        finally:
            with changement:
                connexions -= 1
                changement.notify_all()

    def repondre(self, statut, reponse, entetes={}):
        sortie = json.dumps(reponse).encode()
        self.send_response(statut)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(sortie)))
        for nom, valeur in entetes.items():
            self.send_header(nom, valeur)
        self.end_headers()
        self.wfile.write(sortie)

    def do_POST(self):
        global en_cours
        longueur = int(self.headers.get("Content-Length", "0"))
        corps = self.rfile.read(longueur)
        if partage and self.path == "/liberer":
            with changement:
                changement.wait_for(lambda: connexions == 1 or en_cours > 0, timeout=2)
                libre = connexions == 1 and en_cours == 0
            libre = libre and not select.select([serveur.socket], [], [], 0)[0]
            self.close_connection = True
            self.repondre(200, {"libre": libre})
            return
        if partage and self.path == "/remettre":
            demande = json.loads(corps)
            commencer(demande["script"], demande["journal"])
            self.close_connection = True
            self.repondre(200, {})
            return
        with changement:
            en_cours += 1
        try:
            self.requete(corps)
        finally:
            with changement:
                en_cours -= 1
                changement.notify_all()

    def requete(self, corps):
        champs, ordre = lire_multipart(corps, self.headers.get("Content-Type", ""))
        etape = champs.get("etape", b"").decode()
        compteurs[etape] = compteurs.get(etape, 0) + 1
        numero = compteurs[etape]
        ligne = {"etape": etape, "numero": numero, "ordre": ordre, "agent": self.headers.get("User-Agent", ""),
                 "chemin": self.path}
        for nom, valeur in champs.items():
            if nom == "donnees":
                ligne["taille_donnees"] = len(valeur)
                ligne["empreinte_donnees"] = hashlib.sha256(valeur).hexdigest()
            else:
                ligne[nom] = valeur.decode("utf-8", "replace")
        regle = next((r for r in regles if r.get("etape") == etape and
                      ("numeros" not in r or numero in r["numeros"])), None)
        statut, reponse, entetes = None, None, {}
        if regle is None or regle.get("apres_traitement"):
            statut, reponse = traiter(champs)
        if regle is not None:
            ligne["regle"] = True
            if regle.get("delai"):
                # The request is held: a test may act while it waits.
                with open(chemin_journal + ".attente", "a") as attente:
                    attente.write(etape + "\n")
                time.sleep(regle["delai"])
            if regle.get("couper"):
                journal.write(json.dumps(ligne) + "\n")
                self.close_connection = True
                self.connection.shutdown(2)
                return
            if "statut" in regle:
                statut, reponse = regle["statut"], regle.get("corps", {})
            entetes = regle.get("entetes", {})
        ligne["statut"] = statut
        journal.write(json.dumps(ligne) + "\n")
        self.repondre(statut, reponse, entetes)


serveur = ThreadingHTTPServer(("127.0.0.1", 0), Gestion)
if "tls" in script:
    # HTTPS with the test's own certificate: {"tls": {"certificat": path, "cle": path}}.
    import ssl
    contexte = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    contexte.load_cert_chain(script["tls"]["certificat"], script["tls"]["cle"])
    serveur.socket = contexte.wrap_socket(serveur.socket, server_side=True)
if partage:
    def veiller():
        sys.stdin.buffer.read()
        os._exit(0)
    threading.Thread(target=veiller, daemon=True).start()
print(serveur.server_address[1], flush=True)
serveur.serve_forever()
