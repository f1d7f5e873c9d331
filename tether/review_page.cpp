/*
 * Builds the two things a client needs to reach the review: an HTML page filled from a fixed
 * template, and a QR code drawn into an image. buildIndexPage() works on a copy of the template,
 * so the shared one keeps its markers for the next call. renderQr() and qrModuleCount() go through
 * the same encoder(), so the count matches the drawn code for the same text and border.
 */
#include "tether/review_page.h"

#include <qrcodegen/qrcodegen.hpp>

#include <exception>
#include <optional>

namespace vantorel::tether {

namespace {

// The script asks /list for the captures every two seconds and rebuilds the grid from the answer.
// Captions go in as text nodes, so markup in one is shown and not interpreted. A tap posts to
// /note, and the heart changes only to the state the server sends back, so a refused note leaves
// it as it was. emptyMsg holds on to the waiting message, which lets draw() put it back after the
// grid was refilled. Each request carries TOKEN as its t parameter.
const char kPage[] = R"PAGE(<!doctype html>
<html lang="fr">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1, viewport-fit=cover">
<title>%TITLE%</title>
<style>
:root{--bg:#1c1f24;--panel:#24282e;--line:#33383f;--text:#e9eaec;--muted:#9aa0a8}
*{box-sizing:border-box}
body{margin:0;background:var(--bg);color:var(--text);font-family:-apple-system,BlinkMacSystemFont,"Segoe UI",Roboto,Helvetica,Arial,sans-serif;-webkit-font-smoothing:antialiased;-moz-osx-font-smoothing:grayscale}
header{position:sticky;top:0;z-index:1;padding:calc(14px + env(safe-area-inset-top)) 16px 14px;background:rgba(28,31,36,.92);-webkit-backdrop-filter:blur(8px);backdrop-filter:blur(8px);border-bottom:1px solid var(--line)}
header h1{margin:0;font-size:17px;font-weight:600;letter-spacing:.2px}
header p{margin:4px 0 0;font-size:12px;color:var(--muted)}
main{display:grid;grid-template-columns:repeat(auto-fill,minmax(150px,1fr));gap:12px;padding:12px}
.card{background:var(--panel);border:1px solid var(--line);border-radius:10px;overflow:hidden}
.card img{display:block;width:100%;aspect-ratio:3/2;object-fit:cover;background:#111}
.row{display:flex;align-items:center;justify-content:space-between;padding:8px 10px;gap:8px}
.cap{font-size:12px;color:var(--muted);white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.heart{border:0;background:transparent;font-size:22px;line-height:1;padding:2px 4px;cursor:pointer;color:#5b616a;transition:transform .08s}
.heart.on{color:#e2536b}
.heart:active{transform:scale(1.25)}
.empty{color:var(--muted);text-align:center;font-size:14px;padding:48px 16px;grid-column:1/-1}
footer{color:var(--muted);text-align:center;font-size:11px;padding:18px 16px calc(24px + env(safe-area-inset-bottom))}
</style>
</head>
<body>
<header><h1>%TITLE%</h1><p>Touchez le coeur pour retenir une photo. La selection apparait dans l'application.</p></header>
<main id="grid"><div class="empty" id="empty">En attente des premieres captures...</div></main>
<footer>Ardelune Studio - revue locale, hors ligne</footer>
<script>
(function(){
var TOKEN="%TOKEN%";
var grid=document.getElementById("grid");
var emptyMsg=document.getElementById("empty");
function draw(list){
  if(!list||!list.length){grid.replaceChildren(emptyMsg);return;}
  var cards=[];
  list.forEach(function(it){
    var card=document.createElement("div");card.className="card";
    var img=document.createElement("img");
    img.src="/thumb/"+it.id+".jpg?t="+TOKEN;img.alt="capture";img.loading="lazy";
    var row=document.createElement("div");row.className="row";
    var cap=document.createElement("span");cap.className="cap";
    cap.appendChild(document.createTextNode(String(it.caption)));
    var b=document.createElement("button");b.className="heart"+(it.heart?" on":"");
    b.textContent="\u2665";b.dataset.id=String(it.id);
    b.addEventListener("click",function(){tap(b);});
    row.appendChild(cap);row.appendChild(b);
    card.appendChild(img);card.appendChild(row);cards.push(card);
  });
  grid.replaceChildren.apply(grid,cards);
}
function refresh(){
  fetch("/list?t="+TOKEN,{cache:"no-store"}).then(function(r){return r.text();}).then(function(t){
    var list;try{list=JSON.parse(t);}catch(e){return;}
    if(Array.isArray(list))draw(list);
  }).catch(function(){});
}
function tap(b){
  var next=b.classList.contains("on")?0:1;
  fetch("/note?t="+TOKEN,{method:"POST",headers:{"Content-Type":"application/x-www-form-urlencoded"},
    body:"id="+encodeURIComponent(b.dataset.id)+"&heart="+next}).then(function(r){return r.text();}).then(function(t){
    var a;try{a=JSON.parse(t);}catch(e){return;}
    if(a&&a.ok===true)b.classList.toggle("on",a.heart===true);
  }).catch(function(){});
}
refresh();
setInterval(refresh,2000);
})();
</script>
</body>
</html>
)PAGE";

// encodeText() throws when the text exceeds the largest QR code; the exception stops here and
// becomes nullopt, so callers only test a value. MEDIUM is a minimum: the library raises the level
// when the code stays the same size.
std::optional<qrcodegen::QrCode> encoder(const QString& text, QString* error) {
    try {
        return qrcodegen::QrCode::encodeText(text.toUtf8().constData(), qrcodegen::QrCode::Ecc::MEDIUM);
    } catch (const std::exception& e) {
        if (error) *error = QStringLiteral("QR impossible a generer (texte trop long ?) : %1").arg(QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

}  // namespace

const QByteArray& pageRevueModele() {
    static const QByteArray page(kPage);
    return page;
}

QString echapperHtml(const QString& texte) {
    QString s;
    s.reserve(texte.size());
    for (const QChar c : texte) {
        switch (c.unicode()) {
        case '&': s += QLatin1String("&amp;"); break;
        case '<': s += QLatin1String("&lt;"); break;
        case '>': s += QLatin1String("&gt;"); break;
        case '"': s += QLatin1String("&quot;"); break;
        default: s += c;
        }
    }
    return s;
}

// The title marker occurs twice, in the head and in the header, and replace() fills both. The
// token goes into a script string without escaping, so it must hold no quote or backslash; the
// hexadecimal token of ReviewServer meets that.
QByteArray buildIndexPage(const QString& title, const QByteArray& token) {
    QByteArray page = pageRevueModele();
    const QString t = title.isEmpty() ? QStringLiteral("Revue des captures") : title;
    page.replace("%TITLE%", echapperHtml(t).toUtf8());
    page.replace("%TOKEN%", token);
    return page;
}

QImage renderQr(const QString& text, int moduleSize, int border, QString* error) {
    if (error) error->clear();
    const auto qr = encoder(text, error);
    if (!qr) return {};
    const int echelle = std::max(1, moduleSize);
    const int marge = std::max(0, border);
    const int n = qr->getSize();
    // The quiet zone counts on both sides: 21 modules with scale 8 and border 4 give 8 * (21 + 8)
    // = 232 pixels.
    const int cote = echelle * (n + 2 * marge);
    QImage img(cote, cote, QImage::Format_RGB888);
    img.fill(Qt::white);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            if (!qr->getModule(x, y)) continue;
            for (int dy = 0; dy < echelle; ++dy) {
                // Rows are padded to a multiple of four bytes, so each is fetched through
                // scanLine(). A pixel takes three bytes: with scale 8 and border 4, module x = 0
                // starts at byte 96 and covers 24.
                uchar* ligne = img.scanLine((y + marge) * echelle + dy);
                std::fill_n(ligne + 3 * (x + marge) * echelle, 3 * echelle, uchar(0));
            }
        }
    return img;
}

// Equals the side of the renderQr() image divided by its scale, so a caller can choose a scale
// before drawing.
int qrModuleCount(const QString& text, int border) {
    const auto qr = encoder(text, nullptr);
    if (!qr) return 0;
    return qr->getSize() + 2 * std::max(0, border);
}

}  // namespace vantorel::tether
