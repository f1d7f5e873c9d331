#pragma once
// The Node.js scripts that drive a generated gallery in Chromium through
// playwright-core, written out by the page test next to the site it checks.

// The start shared by both scripts: Debian's Chromium launched through
// playwright-core, a page open on the site, its script errors collected.
// node script <playwright-core dir> <chromium> <site url> <slug> [<out dir>]
// Each script prints one JSON object of what it saw.
inline constexpr const char* kGalleryScriptStart = R"JS(
import { createRequire } from 'node:module';
import path from 'node:path';

const [pwDir, chromium, url, slug, outDir] = process.argv.slice(2);
const require = createRequire(import.meta.url);
const { chromium: launcher } = require(path.join(pwDir, 'index.js'));
const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--disable-quic'];
const browser = await launcher.launch({ executablePath: chromium, headless: true, args });
const seen = {};
try {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1280, height: 860 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url);
)JS";

// Hearts, quotas, the viewer, the recap and the selection file (saved into <out dir>).
inline constexpr const char* kGalleryPageScript = R"JS(
  await page.waitForFunction(() => document.querySelectorAll('#grid .tile').length > 0);
  seen.tiles = await page.locator('#grid .tile').count();
  seen.tileKeys = await page.$$eval('#grid .tile', (ts) => ts.map((t) => t.getAttribute('data-key')));
  seen.count = await page.textContent('#count');
  seen.barHiddenAtStart = await page.$eval('#selbar', (e) => e.hidden);
  await page.waitForFunction(() => [...document.querySelectorAll('#grid .tile img')].every((i) => i.complete && i.naturalWidth > 0));
  if (outDir) await page.screenshot({ path: path.join(outDir, 'grille.png') });

  // Hearts on the first three tiles, in the active (first) list.
  for (let i = 0; i < 3; ++i) {
    const tile = page.locator('#grid .tile').nth(i);
    await tile.hover();
    await tile.locator('.heart').click();
  }
  await page.waitForFunction(() => !document.getElementById('selbar').hidden);
  seen.stored = JSON.parse(await page.evaluate((k) => localStorage.getItem(k), 'arl-sel-' + slug));
  seen.selcount = await page.textContent('#selcount');
  seen.chips = await page.$$eval('#selchips .chip', (cs) => cs.map((c) => ({ text: c.textContent, cls: c.className })));

  // Second list active, one photo into it; a reject on the fourth photo.
  await page.locator('#selchips .chip').nth(1).click();
  await page.locator('#grid .tile').nth(0).hover();
  await page.locator('#grid .tile').nth(0).locator('.heart').click();
  await page.waitForFunction((k) => (JSON.parse(localStorage.getItem(k)).sel[document.querySelector('#grid .tile').getAttribute('data-key')] || []).length === 2, 'arl-sel-' + slug);

  // Viewer: open on the fourth photo, navigate, reject, comment, close.
  await page.locator('#grid .tile').nth(3).click();
  await page.waitForFunction(() => !document.getElementById('box').hidden);
  seen.boxImg = await page.getAttribute('#boximg', 'src');
  seen.boxCount = await page.textContent('#boxcount');
  await page.click('#boxrej');
  await page.keyboard.press('ArrowLeft');
  await page.waitForFunction((src) => document.getElementById('boximg').getAttribute('src') !== src, seen.boxImg);
  seen.boxCountPrev = await page.textContent('#boxcount');
  await page.fill('#boxnote', 'Plus clair, merci');
  await page.keyboard.press('Escape');  // leaves the comment field only
  seen.boxOpenAfterFirstEscape = await page.$eval('#box', (e) => !e.hidden);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.getElementById('box').hidden);
  seen.stateAfterViewer = JSON.parse(await page.evaluate((k) => localStorage.getItem(k), 'arl-sel-' + slug));
  seen.hideRej = await page.textContent('#selhiderej');

  // Recap and the selection file.
  await page.click('#selsend, #selfinish');
  await page.waitForFunction(() => !document.getElementById('recap').hidden);
  await page.fill('#recapname', 'Léa Martin');
  seen.recap = await page.$eval('#recapbody', (e) => [...e.children].map((c) => c.textContent));
  seen.actions = await page.$$eval('#recapacts button', (bs) => bs.map((b) => b.textContent));
  if (outDir) await page.screenshot({ path: path.join(outDir, 'recapitulatif.png') });
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.click('#recapacts button:has-text("Enregistrer le fichier de sélection")'),
  ]);
  seen.downloadName = download.suggestedFilename();
  await download.saveAs(path.join(outDir, seen.downloadName));
  await page.waitForFunction(() => document.getElementById('toast').classList.contains('show'));
  seen.toast = await page.textContent('#toast');

  // The state survives a reload.
  await page.reload();
  await page.waitForFunction(() => document.querySelectorAll('#grid .tile.fav').length > 0);
  seen.favAfterReload = await page.locator('#grid .tile.fav').count();
  seen.errors = errors;
} finally {
  await browser.close();
}
process.stdout.write(JSON.stringify(seen));
)JS";

// A gallery with one implicit list: the previous page version's stored
// favourites taken over, no chips, the recap without e-mail, "Tout effacer".
inline constexpr const char* kGalleryLegacyScript = R"JS(
  await page.waitForFunction(() => document.querySelectorAll('#grid .tile').length > 0);
  await page.evaluate((k) => localStorage.setItem(k, JSON.stringify(['IMG_101.jpg'])), 'arl-fav-' + slug);
  await page.reload();
  await page.waitForFunction(() => document.querySelectorAll('#grid .tile.fav').length === 1);
  seen.favKey = await page.$eval('#grid .tile.fav', (t) => t.getAttribute('data-key'));
  seen.newKeyBeforeChange = await page.evaluate((k) => localStorage.getItem(k), 'arl-sel-' + slug);
  seen.chipsHidden = await page.$eval('#selchips', (e) => e.hidden);
  seen.heartLabel = await page.$eval('#grid .tile .heart', (e) => e.getAttribute('aria-label'));
  await page.locator('#grid .tile').nth(0).hover();
  await page.locator('#grid .tile').nth(0).locator('.heart').click();
  await page.waitForFunction((k) => localStorage.getItem(k) !== null, 'arl-sel-' + slug);
  seen.storedAfterChange = JSON.parse(await page.evaluate((k) => localStorage.getItem(k), 'arl-sel-' + slug));
  seen.hasHideRej = await page.$$eval('#selhiderej', (e) => e.length);
  seen.hasSend = await page.$$eval('#selsend', (e) => e.length);
  await page.click('#selfinish');
  await page.waitForFunction(() => !document.getElementById('recap').hidden);
  seen.recap = await page.$eval('#recapbody', (e) => [...e.children].map((c) => c.textContent));
  seen.actions = await page.$$eval('#recapacts button', (bs) => bs.map((b) => b.textContent + (b.classList.contains('primary') ? '*' : '')));
  await page.fill('#recapname', 'Noé');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.getElementById('recap').hidden);
  await page.click('#selclear');
  await page.waitForFunction(() => document.getElementById('selbar').hidden);
  seen.storedAfterClear = JSON.parse(await page.evaluate((k) => localStorage.getItem(k), 'arl-sel-' + slug));
  seen.errors = errors;
} finally {
  await browser.close();
}
process.stdout.write(JSON.stringify(seen));
)JS";
