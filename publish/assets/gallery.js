(function () {
  'use strict';
  var D = {};
  try { D = JSON.parse(document.getElementById('arl-data').textContent) || {}; } catch (e) { D = {}; }
  var photos = Array.isArray(D.photos) ? D.photos : [];
  var slug = String(D.slug || '');
  var lists = Array.isArray(D.lists) && D.lists.length ? D.lists : [{ n: 'Ma sélection', q: 0 }];
  var multi = lists.length > 1;
  var KEY = 'arl-sel-' + slug;
  var OLD_KEY = 'arl-fav-' + slug;
  var HEART = '<svg viewBox="0 0 24 24" aria-hidden="true" focusable="false"><path d="M12 21s-7.5-4.6-9.6-9.2C1 8.6 3 5 6.6 5c2.1 0 3.6 1.2 5.4 3.2C13.8 6.2 15.3 5 17.4 5 21 5 23 8.6 21.6 11.8 19.5 16.4 12 21 12 21z" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linejoin="round"/></svg>';

  var $ = function (id) { return document.getElementById(id); };
  var s = function (n) { return n > 1 ? 's' : ''; };

  // --- Selection state ----------------------------------------------------
  var st = { sel: {}, rej: {}, notes: {}, who: '' };
  var active = 0;

  function obj(v) { return v && typeof v === 'object' && !Array.isArray(v) ? v : {}; }
  function load() {
    var saved = null;
    try { saved = JSON.parse(localStorage.getItem(KEY)); } catch (e) { saved = null; }
    if (saved && typeof saved === 'object' && saved.sel) {
      var sel = obj(saved.sel);
      Object.keys(sel).forEach(function (k) {
        var a = Array.isArray(sel[k]) ? sel[k].filter(function (i) { return typeof i === 'number'; }) : [];
        if (a.length) st.sel[k] = a;
      });
      st.rej = obj(saved.rej);
      st.notes = obj(saved.notes);
      st.who = typeof saved.who === 'string' ? saved.who : '';
      return;
    }
    try {
      var old = JSON.parse(localStorage.getItem(OLD_KEY));
      if (Array.isArray(old)) old.forEach(function (k) { st.sel[String(k)] = [0]; });
    } catch (e) { /* nothing older */ }
  }
  function save() {
    try {
      localStorage.setItem(KEY, JSON.stringify({ v: 1, sel: st.sel, rej: st.rej, notes: st.notes, who: st.who }));
    } catch (e) { /* the state then lives in this page only */ }
  }
  function inList(k, i) { var a = st.sel[k]; return !!a && a.indexOf(i) >= 0; }
  function inAny(k) { var a = st.sel[k]; return !!a && a.length > 0; }
  function toggle(k, i) {
    var a = (st.sel[k] || []).slice();
    var at = a.indexOf(i);
    if (at >= 0) a.splice(at, 1); else a.push(i);
    a.sort(function (x, y) { return x - y; });
    if (a.length) { st.sel[k] = a; delete st.rej[k]; } else delete st.sel[k];
    save();
  }
  function toggleReject(k) {
    if (st.rej[k]) delete st.rej[k];
    else { st.rej[k] = 1; delete st.sel[k]; }
    save();
  }
  function setNote(k, text) {
    if (text) st.notes[k] = text; else delete st.notes[k];
    save();
  }
  function clearAll() { st.sel = {}; st.rej = {}; st.notes = {}; save(); }
  function listPhotos(i) { return photos.filter(function (p) { return inList(p.l, i); }); }
  function countSelected() { return photos.filter(function (p) { return inAny(p.l); }).length; }
  function countRejected() { return photos.filter(function (p) { return !!st.rej[p.l]; }).length; }
  function countNotes() { return photos.filter(function (p) { return !!st.notes[p.l]; }).length; }

  // --- Toast ----------------------------------------------------------------
  var toastTimer = 0;
  function toast(text) {
    var t = $('toast');
    t.textContent = text;
    t.classList.add('show');
    clearTimeout(toastTimer);
    toastTimer = setTimeout(function () { t.classList.remove('show'); }, 1600);
  }

  // --- Grid -----------------------------------------------------------------
  var grid = $('grid');
  var tiles = [];
  var onlyFav = false, hideRej = false;

  function heartLabel(k) {
    return (inList(k, active) ? 'Retirer de ' : 'Ajouter à ') + lists[active].n;
  }
  function buildGrid() {
    photos.forEach(function (p, idx) {
      var tile = document.createElement('div');
      tile.className = 'tile';
      tile.tabIndex = 0;
      tile.setAttribute('role', 'button');
      tile.setAttribute('data-key', p.l);
      var img = document.createElement('img');
      img.loading = 'lazy';
      img.src = 'thumbs/' + encodeURIComponent(p.t);
      img.alt = p.c || p.l;
      tile.appendChild(img);
      var marks = document.createElement('div');
      marks.className = 'marks';
      tile.appendChild(marks);
      if (p.n) {
        var proof = document.createElement('span');
        proof.className = 'proof';
        proof.textContent = String(p.n);
        tile.appendChild(proof);
      }
      var heart = document.createElement('button');
      heart.type = 'button';
      heart.className = 'heart';
      heart.innerHTML = HEART;
      heart.addEventListener('click', function (e) {
        e.stopPropagation();
        toggle(p.l, active);
        refresh();
      });
      tile.appendChild(heart);
      tile.addEventListener('click', function () { openBox(idx); });
      tile.addEventListener('keydown', function (e) {
        if (e.target !== tile) return;
        if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); openBox(idx); }
      });
      grid.appendChild(tile);
      tiles.push({ tile: tile, heart: heart, marks: marks, key: p.l });
    });
    $('count').textContent = photos.length + ' photo' + s(photos.length);
  }
  function refreshTiles() {
    tiles.forEach(function (t) {
      var fav = inList(t.key, active);
      t.tile.classList.toggle('fav', fav);
      t.tile.classList.toggle('rej', !!st.rej[t.key]);
      t.heart.classList.toggle('on', fav);
      t.heart.setAttribute('aria-label', heartLabel(t.key));
      t.heart.setAttribute('aria-pressed', fav ? 'true' : 'false');
      var marks = '';
      if (multi) lists.forEach(function (l, i) { if (inList(t.key, i)) marks += '<span></span>'; });
      t.marks.innerHTML = marks;
      if (multi) {
        var spans = t.marks.querySelectorAll('span'), j = 0;
        lists.forEach(function (l, i) { if (inList(t.key, i)) spans[j++].textContent = l.n; });
      }
    });
  }

  // --- Selection bar ----------------------------------------------------------
  function refreshBar() {
    var n = countSelected(), r = countRejected();
    if (n === 0 && onlyFav) { onlyFav = false; }
    $('selbar').hidden = n === 0 && r === 0;
    $('selcount').textContent = n + ' photo' + s(n) + ' sélectionnée' + s(n);
    var chips = $('selchips');
    chips.innerHTML = '';
    chips.hidden = !multi && !(lists[0].q > 0);
    lists.forEach(function (l, i) {
      var c = listPhotos(i).length;
      var b = document.createElement('button');
      b.type = 'button';
      b.className = 'chip' + (i === active ? ' active' : '') + (l.q > 0 && c > l.q ? ' over' : '');
      b.textContent = l.n + ' ' + (l.q > 0 ? c + ' / ' + l.q : String(c));
      b.addEventListener('click', function () { active = i; refresh(); });
      chips.appendChild(b);
    });
    $('selview').textContent = onlyFav ? 'Tout voir' : 'Voir ma sélection';
    grid.classList.toggle('only-fav', onlyFav);
    var hr = $('selhiderej');
    if (hr) {
      if (r === 0) hideRej = false;
      hr.hidden = r === 0;
      hr.textContent = (hideRej ? 'Montrer les écartées (' : 'Masquer les écartées (') + r + ')';
    }
    grid.classList.toggle('hide-rej', hideRej);
  }
  function refresh() { refreshTiles(); refreshBar(); if (cur >= 0) refreshBox(); }

  $('selview').addEventListener('click', function () { onlyFav = !onlyFav; refreshBar(); });
  if ($('selhiderej')) $('selhiderej').addEventListener('click', function () { hideRej = !hideRej; refreshBar(); });
  $('selclear').addEventListener('click', function () { clearAll(); refresh(); });

  // --- Viewer -----------------------------------------------------------------
  var box = $('box'), boxImg = $('boximg');
  var cur = -1, playTimer = 0;
  var note = $('boxnote');

  function largeUrl(p) { return 'large/' + encodeURIComponent(p.l); }
  function openBox(idx) {
    cur = idx;
    box.hidden = false;
    document.body.classList.add('locked');
    showBox();
  }
  function closeBox() {
    stopPlay();
    box.hidden = true;
    cur = -1;
    document.body.classList.remove('locked');
  }
  function go(delta, manual) {
    if (!photos.length) return;
    if (manual) stopPlay();
    cur = (cur + delta + photos.length) % photos.length;
    showBox();
  }
  function showBox() {
    var p = photos[cur];
    boxImg.src = largeUrl(p);
    boxImg.alt = p.c || p.l;
    [cur - 1, cur + 1].forEach(function (i) {
      var q = photos[(i + photos.length) % photos.length];
      if (q) { var im = new Image(); im.src = largeUrl(q); }
    });
    var cap = $('boxcap');
    cap.textContent = D.captions && p.c ? p.c : '';
    cap.hidden = !(D.captions && p.c);
    if (note) note.value = st.notes[p.l] || '';
    var dl = $('boxdl');
    if (dl) {
      var name = D.download === 'orig' && p.o ? p.o : p.l;
      dl.href = (D.download === 'orig' && p.o ? 'originals/' : 'large/') + encodeURIComponent(name);
      dl.setAttribute('download', name);
    }
    refreshBox();
  }
  function refreshBox() {
    var p = photos[cur];
    if (!p) return;
    $('boxcount').textContent = (p.n ? 'Épreuve ' + p.n + '  ·  ' : '') + (cur + 1) + ' / ' + photos.length;
    var fav = $('boxfav');
    var on = inList(p.l, active);
    fav.classList.toggle('on', on);
    fav.setAttribute('aria-pressed', on ? 'true' : 'false');
    fav.setAttribute('aria-label', heartLabel(p.l));
    var bl = $('boxlists');
    bl.innerHTML = '';
    if (multi) {
      lists.forEach(function (l, i) {
        var b = document.createElement('button');
        b.type = 'button';
        b.className = 'chip' + (inList(p.l, i) ? ' on' : '');
        b.textContent = l.n;
        b.setAttribute('aria-pressed', inList(p.l, i) ? 'true' : 'false');
        b.addEventListener('click', function () { active = i; toggle(p.l, i); refresh(); });
        bl.appendChild(b);
      });
    }
    var rj = $('boxrej');
    if (rj) {
      var r = !!st.rej[p.l];
      rj.classList.toggle('on', r);
      rj.setAttribute('aria-label', r ? 'Ne plus écarter cette photo' : 'Écarter cette photo');
    }
  }
  function stopPlay() {
    if (playTimer) { clearInterval(playTimer); playTimer = 0; }
    $('boxplay').setAttribute('aria-label', 'Diaporama');
  }
  $('boxplay').addEventListener('click', function () {
    if (playTimer) { stopPlay(); return; }
    playTimer = setInterval(function () { go(1, false); }, 4500);
    $('boxplay').setAttribute('aria-label', 'Arrêter le diaporama');
  });
  $('boxfav').addEventListener('click', function () { toggle(photos[cur].l, active); refresh(); });
  if ($('boxrej')) $('boxrej').addEventListener('click', function () { toggleReject(photos[cur].l); refresh(); });
  if (note) note.addEventListener('input', function () { if (cur >= 0) setNote(photos[cur].l, note.value); });
  $('boxclose').addEventListener('click', closeBox);
  $('boxprev').addEventListener('click', function () { go(-1, true); });
  $('boxnext').addEventListener('click', function () { go(1, true); });
  box.addEventListener('click', function (e) {
    if (e.target === box || e.target.classList.contains('boxfig')) closeBox();
  });
  var touchX = null;
  box.addEventListener('touchstart', function (e) { touchX = e.touches.length === 1 ? e.touches[0].clientX : null; }, { passive: true });
  box.addEventListener('touchend', function (e) {
    if (touchX === null || !e.changedTouches.length) return;
    var dx = e.changedTouches[0].clientX - touchX;
    touchX = null;
    if (Math.abs(dx) > 40) go(dx > 0 ? -1 : 1, true);
  });
  function typing(el) {
    return !!el && (el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || el.isContentEditable);
  }
  document.addEventListener('keydown', function (e) {
    if (!recap.hidden) { if (e.key === 'Escape') closeRecap(); return; }
    if (box.hidden) return;
    if (e.key === 'Escape') {
      if (typing(document.activeElement)) document.activeElement.blur(); else closeBox();
    } else if (!typing(document.activeElement)) {
      if (e.key === 'ArrowLeft') go(-1, true);
      else if (e.key === 'ArrowRight') go(1, true);
    }
  });

  // --- Recap, text, e-mail, file, copy ---------------------------------------------
  var recap = $('recap');
  function div(cls, text) {
    var d = document.createElement('div');
    d.className = cls;
    d.textContent = text;
    return d;
  }
  function selectionText() {
    var lines = [];
    lists.forEach(function (l, i) {
      var ps = listPhotos(i);
      if (multi && !ps.length) return;
      lines.push(l.n + ', ' + ps.length + (l.q > 0 ? ' / ' + l.q : '') + ' :');
      ps.forEach(function (p) {
        var c = st.notes[p.l];
        lines.push('  ' + (p.n ? '#' + p.n + '  ' : '') + p.l + (c ? ' , ' + c : ''));
      });
      lines.push('');
    });
    return lines.join('\n');
  }
  function selectionFile() {
    return {
      arl: 'selection',
      v: 1,
      slug: slug,
      title: String(D.title || ''),
      client: st.who,
      date: new Date().toISOString(),
      lists: lists.map(function (l, i) {
        return {
          name: l.n,
          quota: l.q > 0 ? l.q : 0,
          photos: listPhotos(i).map(function (p) {
            var o = { id: p.i || 0, n: p.n || 0, f: p.l };
            if (st.notes[p.l]) o.c = st.notes[p.l];
            return o;
          })
        };
      })
    };
  }
  function sendMail() {
    var body = 'Bonjour,\r\n\r\nVoici ma sélection.\r\n\r\n' + selectionText().replace(/\n/g, '\r\n');
    if (st.who) body += '\r\n' + st.who + '\r\n';
    location.href = 'mailto:' + encodeURIComponent(D.email) + '?subject=' +
      encodeURIComponent('Sélection, ' + (D.title || '')) + '&body=' + encodeURIComponent(body);
  }
  function saveFile() {
    var text = JSON.stringify(selectionFile(), null, 1);
    var name = 'selection-' + slug + '.json';
    var a = document.createElement('a');
    a.download = name;
    var url = null;
    if (typeof Blob !== 'undefined' && window.URL && URL.createObjectURL) {
      url = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
      a.href = url;
    } else {
      a.href = 'data:application/json;charset=utf-8,' + encodeURIComponent(text);
    }
    document.body.appendChild(a);
    a.click();
    document.body.removeChild(a);
    if (url) setTimeout(function () { URL.revokeObjectURL(url); }, 1000);
    toast('Fichier enregistré');
  }
  function copyFallback(text) {
    var ta = document.createElement('textarea');
    ta.value = text;
    ta.setAttribute('readonly', '');
    ta.style.position = 'fixed';
    ta.style.opacity = '0';
    document.body.appendChild(ta);
    ta.select();
    try { document.execCommand('copy'); } catch (e) { /* nothing more to try */ }
    document.body.removeChild(ta);
  }
  function copyList() {
    var text = selectionText();
    var done = function () { toast('Liste copiée'); };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(text).then(done, function () { copyFallback(text); done(); });
    } else { copyFallback(text); done(); }
  }
  function action(label, primary, fn) {
    var b = document.createElement('button');
    b.type = 'button';
    b.className = 'btn' + (primary ? ' primary' : '');
    b.textContent = label;
    b.addEventListener('click', fn);
    $('recapacts').appendChild(b);
  }
  function openRecap() {
    var body = $('recapbody');
    body.innerHTML = '';
    lists.forEach(function (l, i) {
      var n = listPhotos(i).length;
      var row = document.createElement('div');
      row.className = 'recaprow';
      var a = document.createElement('span');
      a.textContent = l.n;
      var b = document.createElement('span');
      b.textContent = l.q > 0 ? n + ' / ' + l.q : n + ' photo' + s(n);
      row.appendChild(a);
      row.appendChild(b);
      body.appendChild(row);
    });
    var k = countNotes();
    if (k >= 1) body.appendChild(div('recapnote', k + ' commentaire' + (k === 1 ? ' sera joint' : 's seront joints') + ' à votre sélection.'));
    var m = countRejected();
    if (m >= 1) body.appendChild(div('recapnote', m + ' photo' + s(m) + ' écartée' + s(m) + ' : ce choix reste sur cet appareil, il n’est pas transmis.'));
    lists.forEach(function (l, i) {
      if (!(l.q > 0)) return;
      var n = listPhotos(i).length;
      if (n < l.q) { var d = l.q - n; body.appendChild(div('warn', 'Il manque ' + d + ' photo' + s(d) + ' dans ' + l.n + '.')); }
      else if (n > l.q) body.appendChild(div('warn', l.n + ' compte ' + n + ' photos pour ' + l.q + ' demandées.'));
    });
    $('recapname').value = st.who;
    $('recapacts').innerHTML = '';
    if (D.email) action('Envoyer par courriel', true, sendMail);
    action('Enregistrer le fichier de sélection', !D.email, saveFile);
    action('Copier la liste', false, copyList);
    action('Fermer', false, closeRecap);
    recap.hidden = false;
  }
  function closeRecap() { recap.hidden = true; }
  $('recapname').addEventListener('input', function () { st.who = $('recapname').value; save(); });
  recap.addEventListener('click', function (e) { if (e.target === recap) closeRecap(); });
  var send = $('selsend') || $('selfinish');
  if (send) send.addEventListener('click', openRecap);

  load();
  buildGrid();
  refresh();
})();
