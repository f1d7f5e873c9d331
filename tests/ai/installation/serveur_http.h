/*
 * Serves one body held in memory over loopback sockets, and lets the path of a request choose how
 * the answer behaves: correct, mislabelled, cut short, slow or endless. One thread polls for
 * connections and starts another for each, which reads the request head, records it, answers by
 * path, shuts its writing side and raises the count of finished answers. A test builds the server,
 * hands url() to the code it exercises, and can then read back the requests, the body bytes sent
 * or the finished count. The stop flag set by the destructor ends answers that would otherwise
 * stay silent, drip or run on.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the transport tests, on a free
// port, one thread per connection, each answer closing its connection.
// Paths:
//   /f, /paquets/... the body, with byte ranges (206, or 416 past its end)
//   /ignore    the whole body with 200, whatever range is asked
//   /gzip      as /f, gzip-encoded when the request allows it
//   /r416-T    416 announcing a remote size T; /r416 with no Content-Range
//   /decale206 a 206 whose range starts at 0; /nu206 one without Content-Range;
//   /long206   one whose Content-Length disagrees with its range
//   /etoile    a 206 "bytes N-L/*" without Content-Length
//   /court     a 206 without Content-Length closed after 3,500,000 bytes
//   /coupe     200 with the full Content-Length, closed after half the body
//   /bloque    200 with the full Content-Length, 1000 bytes, then silence
//   /moitie/... 200 with the full Content-Length, half the body, then silence
//   /vers-f, /vers-absent  302 to /f and to /absent; /vers-port-N/... 302 to
//              /f on port N of the same host
//   /sans-fin/... 200 without Content-Length and a body without end
//   /trop-annonce/... 200 announcing 10^12 bytes, then a body without end
//   /goutte    200 with the full Content-Length, then one byte every 2 s
//   /goutte-moitie/... without a range, 200 with the full Content-Length,
//              half the body, then one byte every 2 s; with one, as /f
//   /absent 404, /parti 410, /interdit 403, /non-autorise 401, /panne 500

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace arl_test {

// The path comes from the request line; plage and encodage hold the Range and Accept-Encoding
// values as the client wrote them, such as "bytes=500-", and are empty when the header was absent.
struct RequeteRecue {
    std::string chemin, plage, encodage;
};

class ServeurHttp {
public:
    explicit ServeurHttp(std::string corps) : corps_(std::move(corps)) {
        ecoute_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int un = 1;
        ::setsockopt(ecoute_, SOL_SOCKET, SO_REUSEADDR, &un, sizeof un);
        // The zeroed address leaves the port at 0, so bind() lets the kernel pick a free one;
        // getsockname() below then reads it back for url().
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(ecoute_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(ecoute_, 16);
        socklen_t n = sizeof a;
        ::getsockname(ecoute_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        // Started last, in the constructor's body: the socket is already listening, and the
        // members declared after accueil_, such as the mutex and the request list, are built
        // before the thread can use them.
        accueil_ = std::thread([this] { accueillir(); });
    }
    // The flag goes up first, since both joins wait for loops that test it. The accepting thread
    // is joined before connexions_ is walked, because it adds to that vector without a lock.
    ~ServeurHttp() {
        arret_ = true;
        accueil_.join();
        ::close(ecoute_);
        for (std::thread& t : connexions_) t.join();
    }
    std::string url(const std::string& chemin) const {
        return "http://127.0.0.1:" + std::to_string(port_) + chemin;
    }
    // Returns a copy made under the lock, because connection threads may still be appending to the
    // list.
    std::vector<RequeteRecue> requetes() {
        std::lock_guard<std::mutex> l(m_);
        return requetes_;
    }
    // Body bytes sent, all answers together.
    long long octetsEnvoyes() const { return envoyes_; }
    // Answers sent to their end, their connection shut for writing.
    int reponsesFinies() {
        std::lock_guard<std::mutex> l(m_);
        return finies_;
    }
    // Waits until `n` answers are; false when `borne` ran out first.
    bool attendreReponsesFinies(int n, std::chrono::milliseconds borne) {
        std::unique_lock<std::mutex> l(m_);
        // The count runs from the server's start, not from this call, so a wait for 2 returns at
        // once when two answers have already ended.
        return finie_.wait_for(l, borne, [&] { return finies_ >= n; });
    }
    const std::string& corps() const { return corps_; }

private:
    // Polls for 20 ms at a time rather than blocking in accept, so the stop flag is noticed soon
    // after it is set. Connection threads are kept until the destructor joins them.
    void accueillir() {
        while (!arret_) {
            pollfd p{ecoute_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int c = ::accept4(ecoute_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            connexions_.emplace_back([this, c] {
                servir(c);
                ::close(c);
            });
        }
    }
    // Finds a header whatever its case by searching a lowered copy, so `nom` must be given in
    // lower case; the value is cut from the original text. The request line cannot match, as no
    // line break precedes it.
    static std::string entete(const std::string& tete, const std::string& nom) {
        std::string bas = tete;
        std::transform(bas.begin(), bas.end(), bas.begin(), ::tolower);
        const size_t i = bas.find("\r\n" + nom + ":");
        if (i == std::string::npos) return {};
        // Skips the line break, the name and the colon: for "range" found at i that is i + 8, the
        // space before "bytes=500-", which the loop below steps over.
        size_t debut = i + 3 + nom.size();
        const size_t fin = tete.find("\r\n", debut);
        while (debut < fin && tete[debut] == ' ') ++debut;
        return tete.substr(debut, fin - debut);
    }
    // Loops because send() may take fewer bytes than it is given. MSG_NOSIGNAL turns a client that
    // has hung up into a false return; without it SIGPIPE would by default end the test process.
    bool envoyer(int c, const std::string& s) {
        size_t fait = 0;
        while (fait < s.size()) {
            const ssize_t n = ::send(c, s.data() + fait, std::min<size_t>(s.size() - fait, 1 << 16), MSG_NOSIGNAL);
            if (n <= 0) return false;
            fait += static_cast<size_t>(n);
        }
        return true;
    }
    // Sends in blocks of 64 KiB so that a stop is noticed between two of them, and counts a block
    // once it has gone out whole. Heads and the short bodies sent straight through envoyer() stay
    // out of envoyes_.
    void corpsEnvoye(int c, const std::string& s) {
        for (size_t i = 0; i < s.size() && !arret_; i += 1 << 16) {
            const std::string morceau = s.substr(i, 1 << 16);
            if (!envoyer(c, morceau)) return;
            envoyes_ += static_cast<long long>(morceau.size());
        }
    }
    static std::string gzip(const std::string& d) {
        z_stream z{};
        // Window bits of 31 are 15 for the window plus 16, which asks zlib for a gzip wrapper
        // instead of its own.
        deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
        // Sized from deflateBound() so that one deflate() call with Z_FINISH has room for the
        // whole stream; the string is then cut to what was written.
        std::string out(deflateBound(&z, d.size()) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(d.data()));
        z.avail_in = d.size();
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = out.size();
        deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    }
    void servir(int c) {
        std::string tete;
        char b[4096];
        // The head may arrive in several pieces, so reading goes on until its blank line. A client
        // that closes earlier, or one that opens with TLS, leaves no recorded request and does not
        // raise finies_.
        while (tete.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(c, b, sizeof b, 0);
            if (n <= 0) return;
            tete.append(b, static_cast<size_t>(n));
            if (tete[0] == 0x16) {  // a TLS handshake: answered in plain text
                envoyer(c, "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
                return;
            }
        }
        // For "GET /f HTTP/1.1" the spaces are at 3 and 6, which gives the two characters "/f".
        const size_t sp1 = tete.find(' '), sp2 = tete.find(' ', sp1 + 1);
        const std::string chemin = tete.substr(sp1 + 1, sp2 - sp1 - 1);
        const std::string plage = entete(tete, "range"), encodage = entete(tete, "accept-encoding");
        {
            std::lock_guard<std::mutex> l(m_);
            requetes_.push_back({chemin, plage, encodage});
        }
        // -1 means no byte range was asked. "bytes=500-" gives 500; an end such as the 9 of
        // "bytes=5-9" is ignored, and the range answers run to the end of the body or to the
        // path's own cut.
        long long depuis = -1;
        if (plage.rfind("bytes=", 0) == 0) depuis = std::atoll(plage.c_str() + 6);
        const long long taille = static_cast<long long>(corps_.size());
        const std::string fin = "Connection: close\r\n\r\n";
        // The length 9 is that of "page HTML" and must change with that text. `autres` holds whole
        // header lines, each with its own line break.
        auto simple = [&](int statut, const std::string& autres = {}) {
            envoyer(c, "HTTP/1.1 " + std::to_string(statut) + " X\r\nContent-Length: 9\r\n" + autres + fin +
                           "page HTML");
        };
        // The range is announced exactly as the caller words it, without a check against the body,
        // which is how /decale206 can claim a start of 0 whatever was asked.
        auto partiel = [&](const std::string& plageDite, const std::string& corps, bool avecLongueur) {
            envoyer(c, "HTTP/1.1 206 Partial\r\nContent-Range: " + plageDite + "\r\n" +
                           (avecLongueur ? "Content-Length: " + std::to_string(corps.size()) + "\r\n" : "") + fin);
            corpsEnvoye(c, corps);
        };
        auto entier = [&](const std::string& corps, const std::string& autres = {}) {
            envoyer(c, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(corps.size()) + "\r\n" + autres + fin);
            corpsEnvoye(c, corps);
        };
        // For a start of 400 in a body of 1000 bytes this reads "bytes 400-999/1000". It is built
        // for each request but has a meaning only when a range was asked.
        const std::string plageJuste =
            "bytes " + std::to_string(depuis) + "-" + std::to_string(taille - 1) + "/" + std::to_string(taille);
        const bool goutteMoitie = chemin.rfind("/goutte-moitie/", 0) == 0;
        if (chemin == "/f" || chemin == "/gzip" || chemin.rfind("/paquets/", 0) == 0 || (goutteMoitie && depuis > 0)) {
            const bool gz = chemin == "/gzip" && encodage.find("gzip") != std::string::npos;
            // With 1000 bytes, a start of 1000 gets 416 and a start of 999 gets the last byte. A
            // start of 0 falls through to the full answer with 200, like a request without a
            // range.
            if (depuis >= taille) {
                simple(416, "Content-Range: bytes */" + std::to_string(taille) + "\r\n");
            } else if (depuis > 0) {
                const std::string reste = corps_.substr(static_cast<size_t>(depuis));
                if (gz) {
                    // The rest of the body is compressed on its own, so this is a new gzip stream
                    // and not the tail of the one sent for the full body.
                    const std::string z = gzip(reste);
                    envoyer(c, "HTTP/1.1 206 Partial\r\nContent-Encoding: gzip\r\nContent-Range: bytes " +
                                   std::to_string(depuis) + "-" + std::to_string(depuis + long(z.size()) - 1) + "/" +
                                   std::to_string(taille) + "\r\nContent-Length: " + std::to_string(z.size()) +
                                   "\r\n" + fin);
                    corpsEnvoye(c, z);
                } else {
                    partiel(plageJuste, reste, true);
                }
            } else if (gz) {
                entier(gzip(corps_), "Content-Encoding: gzip\r\n");
            } else {
                entier(corps_);
            }
        } else if (chemin == "/ignore") {
            entier(corps_);
        } else if (chemin.rfind("/r416-", 0) == 0) {
            simple(416, "Content-Range: bytes */" + chemin.substr(6) + "\r\n");
        } else if (chemin == "/r416") {
            simple(416);
        } else if (chemin == "/decale206") {
            partiel("bytes 0-" + std::to_string(taille - 1) + "/" + std::to_string(taille), corps_, true);
        } else if (chemin == "/nu206") {
            envoyer(c, "HTTP/1.1 206 Partial\r\nContent-Length: 3\r\n" + fin + "abc");
        } else if (chemin == "/long206") {
            envoyer(c, "HTTP/1.1 206 Partial\r\nContent-Range: " + plageJuste + "\r\nContent-Length: 3\r\n" + fin +
                           "abc");
        } else if (chemin == "/etoile") {
            partiel("bytes " + std::to_string(depuis) + "-" + std::to_string(taille - 1) + "/*",
                    corps_.substr(static_cast<size_t>(depuis)), false);
        } else if (chemin == "/court") {
            // The cut is a position in the body, not a length of the answer: from a start of
            // 1,000,000 the client gets 2,500,000 bytes.
            partiel("bytes " + std::to_string(depuis) + "-" + std::to_string(taille - 1) + "/" +
                        std::to_string(taille),
                    corps_.substr(static_cast<size_t>(depuis), 3500000 - static_cast<size_t>(depuis)), false);
        } else if (chemin == "/coupe") {
            envoyer(c, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(taille) + "\r\n" + fin);
            corpsEnvoye(c, corps_.substr(0, corps_.size() / 2));
        } else if (chemin == "/bloque" || chemin.rfind("/moitie/", 0) == 0) {
            envoyer(c, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(taille) + "\r\n" + fin);
            // Once this part is sent, the thread keeps the connection open and silent until the
            // server is destroyed, so a client sees neither more data nor an end.
            corpsEnvoye(c, corps_.substr(0, chemin == "/bloque" ? 1000 : corps_.size() / 2));
            while (!arret_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else if (chemin.rfind("/sans-fin/", 0) == 0 || chemin.rfind("/trop-annonce/", 0) == 0) {
            const bool annonce = chemin.rfind("/trop-annonce/", 0) == 0;
            envoyer(c, std::string("HTTP/1.1 200 OK\r\n") + (annonce ? "Content-Length: 1000000000000\r\n" : "") + fin);
            const std::string bloc(1 << 16, 'z');
            while (!arret_ && envoyer(c, bloc)) envoyes_ += static_cast<long long>(bloc.size());
        } else if (chemin == "/goutte" || goutteMoitie) {
            envoyer(c, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(taille) + "\r\n" + fin);
            const size_t moitie = goutteMoitie ? corps_.size() / 2 : 0;
            corpsEnvoye(c, corps_.substr(0, moitie));
            for (size_t i = moitie; i < corps_.size() && !arret_ && envoyer(c, corps_.substr(i, 1)); ++i) {
                ++envoyes_;
                // The 2 s are slept as 200 steps of 10 ms so that the destructor does not wait out
                // a whole pause.
                for (int k = 0; k < 200 && !arret_; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        } else if (chemin.rfind("/vers-port-", 0) == 0) {
            // The prefix is 11 characters long, and atoi() stops at the slash after the number:
            // "/vers-port-8080/x" leads to port 8080.
            simple(302, "Location: http://127.0.0.1:" + std::to_string(std::atoi(chemin.c_str() + 11)) + "/f\r\n");
        } else if (chemin == "/vers-f" || chemin == "/vers-absent") {
            simple(302, "Location: " + url(chemin == "/vers-f" ? "/f" : "/absent") + "\r\n");
        } else if (chemin == "/parti") {
            simple(410);
        } else if (chemin == "/interdit") {
            simple(403);
        } else if (chemin == "/non-autorise") {
            simple(401);
        } else if (chemin == "/panne") {
            simple(500);
        } else {
            simple(404);
        }
        ::shutdown(c, SHUT_WR);
        {
            // Reached by every answer chosen by path, even one the client dropped midway. The
            // writing side is shut before the count rises, so a test woken by it knows the end was
            // already sent.
            std::lock_guard<std::mutex> l(m_);
            ++finies_;
        }
        finie_.notify_all();
    }

    // Not changed after construction, which is why the connection threads read it without a lock.
    std::string corps_;
    int ecoute_ = -1;
    int port_ = 0;
    std::atomic<bool> arret_{false};
    std::atomic<long long> envoyes_{0};
    std::thread accueil_;
    std::vector<std::thread> connexions_;
    std::mutex m_;
    std::vector<RequeteRecue> requetes_;
    std::condition_variable finie_;
    int finies_ = 0;  // under m_
};

}  // namespace arl_test
