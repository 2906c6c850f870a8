// The game in Debian's Chromium on an emulated phone with real touch events:
// the loading bar fills while the data arrives; sound waits for the first
// touch; pinching, dragging, double and long taps neither zoom, scroll nor
// select (the same gestures do zoom and scroll a plain page); the start scene
// reaches the home screen and the screenshot key downloads a PNG; PLAY, the
// level selector and level 1; a swipe on the winning pin wins and buzzes
// once; a reload in the very moment the clear is stored keeps LockLevel 2;
// the game starts offline from the service worker; a hidden tab holds game
// time and sound at once, though it gets no frames; the game fills a tall and
// a wide screen; at a phone's density the drawing buffer keeps to its budget
// and taps still land; the hero's death buzzes with "Vir" on and not with it
// off; two tabs share the save: a late write from one keeps the other's
// progress, and a tab brought to the front reads what the other stored.
//   node browser_test.js SITE_DIR
"use strict";
const http = require("http");
const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const { chromium, devices } = require("playwright-core");

const site = path.resolve(process.argv[2] || "build-web/site");
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".png": "image/png", ".webmanifest": "application/manifest+json" };

// While `slowData` is set the game's data arrives in small pieces, as over a
// phone's network, so the loading bar has something to show.
let slowData = false;
function serve(dir) {
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
    const file = path.join(dir, rel);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-cache",
                         "Content-Length": fs.statSync(file).size });
    if (!(slowData && rel === "pinfall.data")) return fs.createReadStream(file).pipe(res);
    const bytes = fs.readFileSync(file), piece = Math.ceil(bytes.length / 12);
    let at = 0;
    const next = () => {
      if (at >= bytes.length) return res.end();
      res.write(bytes.subarray(at, at + piece));
      at += piece;
      setTimeout(next, 80);
    };
    next();
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok(server)));
}

let failures = 0;
const began = Date.now();
function check(ok, what) {
  console.log((ok ? "ok   " : "FAIL ") + `[${((Date.now() - began) / 1000).toFixed(1)} s] ` + what);
  if (!ok) failures++;
  return ok;
}

async function waitFor(page, fn, arg, what, timeout = 60000) {
  try {
    await page.waitForFunction(fn, arg, { timeout, polling: 100 });
    return true;
  } catch (e) {
    const state = await page.evaluate(() => window.pinfall && { scene: pinfall.scene, time: pinfall.time,
      last: (pinfall.trace || []).slice(-6) }).catch(() => null);
    check(false, what + " (timed out; page state " + JSON.stringify(state) + ")");
    return false;
  }
}

const sceneIs = (name) => window.pinfall && window.pinfall.scene === name;

// A finger on the screen through the browser's own input pipeline. The
// events are queued together: awaiting each would wait a frame per event, and
// a slow software renderer would stretch the gesture past a swipe's 0.5 s.
async function swipe(cdp, from, to) {
  const point = (p) => [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
  const mid = { x: (from.x + to.x) / 2, y: (from.y + to.y) / 2 };
  await Promise.all([
    cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point(from) }),
    cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: point(mid) }),
    cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: point(to) }),
    cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] }),
  ]);
}

// With PINFALL_SHOTS=DIR, a picture of the page at each step.
// Through the page's own CDP session: playwright's screenshot would reset
// the emulated screen and give the page a user gesture.
const shooters = new WeakMap();
async function shot(page, name) {
  if (!process.env.PINFALL_SHOTS) return;
  if (!shooters.has(page)) shooters.set(page, await page.context().newCDPSession(page));
  const picture = await shooters.get(page).send("Page.captureScreenshot", { format: "png" });
  fs.writeFileSync(path.join(process.env.PINFALL_SHOTS, name + ".png"), Buffer.from(picture.data, "base64"));
}

async function tapObject(page, name) {
  const p = await page.evaluate((n) => window.pinfall.locate(n), name);
  if (!check(!!p, "found \"" + name + "\" on the screen")) return false;
  await page.touchscreen.tap(p.x, p.y);
  await shot(page, "tapped " + name);
  return true;
}

// The test ad network's interstitials (after the start scene, on a level
// choice) close on their close button, as a player would close them.
async function closeAdIfShown(page, waitMs) {
  const until = Date.now() + waitMs;
  while (Date.now() < until) {
    const p = await page.evaluate(() => window.pinfall && window.pinfall.locate ? window.pinfall.locate("Test Ad Close") : null);
    if (p) {
      await page.waitForTimeout(300);
      await page.touchscreen.tap(p.x, p.y);
      await page.waitForTimeout(500);
      return true;
    }
    await page.waitForTimeout(200);
  }
  return false;
}

// The start scene ends with an interstitial that holds the game under it.
async function reachHome(page, what) {
  const by = Date.now() + 60000;
  while (Date.now() < by && !(await page.evaluate(sceneIs, "MainHome").catch(() => false))) await closeAdIfShown(page, 500);
  await closeAdIfShown(page, 1500);
  return waitFor(page, sceneIs, "MainHome", what, 5000);
}

// LockLevel as IndexedDB holds it: what a reload will read.
function storedPrefs(page) {
  return page.evaluate(() => new Promise((ok) => {
    const req = indexedDB.open("/save");
    req.onerror = () => ok(null);
    req.onsuccess = () => {
      const db = req.result;
      if (!db.objectStoreNames.contains("FILE_DATA")) return ok(null);
      const get = db.transaction("FILE_DATA").objectStore("FILE_DATA").get("/save/prefs.json");
      get.onsuccess = () => {
        const v = get.result;
        try { ok(v && v.contents ? JSON.parse(new TextDecoder().decode(v.contents)) : null); } catch (e) { ok(null); }
      };
      get.onerror = () => ok(null);
    };
  }));
}

// Reads the page without giving it a user gesture (page.evaluate gives one,
// and with it the page could start sound before any touch).
async function quiet(cdp, expression) {
  const r = await cdp.send("Runtime.evaluate", { expression, returnByValue: true });
  return r.result ? r.result.value : undefined;
}

async function quietWait(cdp, expression, what, timeout = 60000) {
  for (const by = Date.now() + timeout; Date.now() < by;) {
    if (await quiet(cdp, expression)) return true;
    await new Promise((ok) => setTimeout(ok, 100));
  }
  return check(false, what + " (timed out)");
}

// Fingers through the browser's own input pipeline: each step is a list of
// finger positions, the same fingers from step to step. Queued together, as
// in swipe() (a held press waits before its release).
async function fingers(cdp, steps, holdMs = 0) {
  const points = (ps) => ps.map((p, i) => ({ x: p[0], y: p[1], id: i + 1, radiusX: 4, radiusY: 4, force: 1 }));
  const start = cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: points(steps[0]) });
  if (holdMs) await new Promise((ok) => setTimeout(ok, holdMs));
  await Promise.all([start, ...steps.slice(1).map((ps) => cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: points(ps) })),
                     cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] })]);
}

// The browser's gestures: two fingers spreading (zoom), a finger pulled down
// from the top (pull-to-refresh) and pushed up (scroll), a double tap (zoom)
// and a long press (selection, the long-press menu). At x 60, y 700 nothing
// of the game's is hit.
async function browserGestures(cdp) {
  const ten = (f) => Array.from({ length: 10 }, (_, k) => f(k + 1));
  await fingers(cdp, [[[200, 400], [250, 400]], ...ten((k) => [[200 - 15 * k, 400 - 10 * k], [250 + 15 * k, 400 + 10 * k]])]);
  await fingers(cdp, [[[100, 60]], ...ten((k) => [[100, 60 + 50 * k]])]);
  await fingers(cdp, [[[100, 700]], ...ten((k) => [[100, 700 - 60 * k]])]);
  for (let i = 0; i < 2; i++) await fingers(cdp, [[[60, 700]]]);
  await fingers(cdp, [[[60, 700]]], 800);
  await new Promise((ok) => setTimeout(ok, 500));  // a fling or a zoom animation would be under way by now
}

const VIEW = "({ scroll: [scrollX, scrollY, document.scrollingElement.scrollTop], " +
  "zoom: [visualViewport.scale, visualViewport.offsetLeft, visualViewport.offsetTop], selection: String(getSelection()) })";

// The same gestures on a plain page of the same size: they zoom and scroll
// it, so this browser does turn them into zoom and scroll.
async function gesturesMoveAPlainPage(context) {
  const page = await context.newPage();
  try {
    const cdp = await context.newCDPSession(page);
    await page.setContent('<meta name="viewport" content="width=device-width, initial-scale=1">' +
                          '<p style="font-size:30px">Pinfall</p><div style="height:4000px"></div>');
    await browserGestures(cdp);
    const v = await quiet(cdp, VIEW);
    check(v.zoom[0] > 1.5 && v.scroll[1] + v.zoom[2] > 100, "the same gestures zoom and move a plain page (" + JSON.stringify(v) + ")");
  } finally {
    await page.close();
  }
}

// The game's settings panel: one setting turned over, and the panel closed.
async function toggleSetting(page, button, key) {
  if (!(await tapObject(page, "SettingButton"))) return false;
  if (!(await waitFor(page, (b) => window.pinfall.locate(b), button, "the settings panel opens", 10000))) return false;
  await page.waitForTimeout(600);  // its opening animation
  const before = await page.evaluate(() => window.pinfall.trace.length);
  if (!(await tapObject(page, button))) return false;
  const written = await waitFor(page, ([k, n]) => window.pinfall.trace.slice(n).some((e) => e.ev === "pref" && e.key === k),
                                [key, before], "\"" + key + "\" is written when " + button + " is tapped", 10000);
  await tapObject(page, "CloseButton");
  await waitFor(page, (b) => !window.pinfall.locate(b), button, "the settings panel closes", 10000);
  await page.waitForFunction(() => !window.pinfall.saving, null, { timeout: 5000 }).catch(() => {});
  return written;
}

// What the game holds now for each of `keys`.
const heldPrefs = (page, keys) => page.evaluate((ks) => Object.fromEntries(ks.map((k) => [k, window.pinfall.pref(k)])), keys);

// PLAY (unless the level selector is open), level 1, and its wrong move (the lava's pin): the coin melts and
// the hero dies. Returns what the phone's vibrator was asked for meanwhile.
async function loseLevel1(page) {
  await page.evaluate(() => { window.buzzes.length = 0; });
  const inSelector = await page.evaluate(() => !!window.pinfall.locate("Level 1"));
  if (!inSelector && !(await tapObject(page, "PlayButton"))) return null;
  if (!(await waitFor(page, () => window.pinfall.locate("Level 1"), null, "the level selector opens", 10000))) return null;
  await page.waitForTimeout(1200);
  if (!(await tapObject(page, "Level 1"))) return null;
  // The level choice may bring an ad, late on a busy machine.
  const playing = () => page.evaluate(() => {
    const start = window.pinfall.trace.filter((e) => e.ev === "scene" && e.name === "MainGame").pop();
    return !!start && window.pinfall.time > start.t + 3.2;
  });
  for (const by = Date.now() + 40000; !(await playing()) && Date.now() < by;) await closeAdIfShown(page, 300);
  if (!check(await playing(), "level 1 starts and its opening passes")) return null;
  const pin = await page.evaluate(() => window.pinfall.locate("Pin 2"));
  if (!check(!!pin, "the lava's pin is on the screen")) return null;
  await swipe(await page.context().newCDPSession(page), pin, { x: pin.x - 450 * 0.3, y: pin.y });
  if (!(await waitFor(page, () => window.pinfall.trace.some((e) => e.ev === "anim" && e.name === "lose" && /Hero/.test(e.path)),
                      null, "the hero dies of the wrong move", 40000))) return null;
  await page.waitForTimeout(300);
  return page.evaluate(() => window.buzzes.slice());
}

async function main() {
  const server = await serve(site);
  const url = "http://127.0.0.1:" + server.address().port + "/?test";
  const userDir = fs.mkdtempSync(path.join(os.tmpdir(), "pinfall-chromium-"));
  const context = await chromium.launchPersistentContext(userDir, {
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    // A phone's sound policy: an audio context waits for the page's first
    // touch, click or key.
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--no-first-run",
           "--disable-component-update", "--disable-sync", "--autoplay-policy=document-user-activation-required"],
    ...devices["Pixel 7"],
    viewport: { width: 450, height: 800 },
    deviceScaleFactor: 1,
  });
  const page = context.pages()[0] || (await context.newPage());
  const errors = [];
  const watch = (p, tab) => {
    p.on("pageerror", (e) => errors.push(tab + String(e)));
    p.on("console", (m) => { if (m.type() === "error") errors.push(tab + m.text()); });
  };
  watch(page, "");
  const cdp = await context.newCDPSession(page);
  // In every page: what the game asks of the phone's vibrator; the loading
  // bar as it fills; whether the page cancelled the browser's gestures
  // (heard last, on the window). With window.reloadAtUnlock set, the page
  // reloads in the very moment the game stores the unlocked level: a player
  // closing the game right then.
  await context.addInitScript(() => {
    window.buzzes = [];
    navigator.vibrate = (ms) => { window.buzzes.push(ms); return true; };
    window.loadingBar = [];
    new MutationObserver(() => {
      const fill = document.getElementById("fill");
      const w = fill ? fill.style.width : "gone";
      if (window.loadingBar[window.loadingBar.length - 1] !== w) window.loadingBar.push(w);
    }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ["style"] });
    // A hidden page gets no frames: they wait until it shows (setHidden).
    window.framesHeld = [];
    const nextFrame = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (f) => nextFrame((t) => (window.emulatedHidden ? window.framesHeld.push(f) : f(t)));
    window.gestures = {};
    ["touchmove", "selectstart", "dblclick", "contextmenu"].forEach((n) => window.addEventListener(n, (e) => {
      const g = window.gestures[n] || (window.gestures[n] = { seen: 0, allowed: 0 });
      g.seen++;
      if (!e.defaultPrevented) g.allowed++;
    }));
    const trace = [];
    trace.push = function (e) {
      if (window.reloadAtUnlock && e.key === "LockLevel" && e.value === 2) {
        window.reloadAtUnlock = false;
        sessionStorage.setItem("reloadedAtUnlock", "1");
        location.reload();
      }
      return Array.prototype.push.call(this, e);
    };
    window.pinfall = { trace };
  });
  try {
    await gesturesMoveAPlainPage(context);

    // The first visit over a slow network: the bar fills, then gives way to
    // the game. Nothing here touches or evaluates with a gesture: the page
    // has had no input yet.
    slowData = true;
    await page.goto(url);
    await page.waitForTimeout(500);
    await shot(page, "loading");
    if (!(await quietWait(cdp, "!!(window.pinfall && window.pinfall.scene && !document.getElementById('loading'))",
                          "the game's first frame replaces the loading bar"))) return;
    slowData = false;
    const bar = await quiet(cdp, "window.loadingBar");
    const widths = bar.filter((w) => w !== "gone").map((w) => parseFloat(w) || 0);
    check(widths.filter((w) => w > 0 && w < 100).length >= 3 && widths.every((w, i) => i === 0 || w >= widths[i - 1]) &&
          widths[widths.length - 1] === 100 && bar[bar.length - 1] === "gone",
          "the loading bar fills as the data arrives, then goes (" + bar.join(" ") + ")");

    // Sound: the audio context is there but held until the first touch.
    const sound = "({ active: navigator.userActivation.hasBeenActive, " +
      "audio: typeof AL !== 'undefined' && AL.currentCtx ? AL.currentCtx.audioCtx.state : 'none' })";
    const before = await quiet(cdp, sound);
    check(!before.active && before.audio === "suspended", "before any input the sound waits (" + JSON.stringify(before) + ")");
    check(errors.length === 0, "and nothing failed for it" + (errors.length ? ": " + errors.slice(0, 3).join(" | ") : ""));
    await fingers(cdp, [[[60, 700]]]);
    await quietWait(cdp, "AL.currentCtx.audioCtx.state === 'running'", "the first touch starts the sound", 5000) &&
      check(true, "the first touch starts the sound");

    // The browser's own gestures do nothing to the page (the start scene
    // takes no input).
    const page0 = await quiet(cdp, VIEW);
    await browserGestures(cdp);
    const page1 = await quiet(cdp, VIEW);
    check(JSON.stringify(page1) === JSON.stringify(page0) && page1.zoom[0] === 1 && page1.scroll.every((v) => v === 0) &&
          page1.selection === "", "a pinch, a pull down, a push up, a double and a long tap leave the page unzoomed, " +
          "unscrolled and unselected (" + JSON.stringify(page1) + ")");
    const cancelled = await quiet(cdp, "(() => { const c = document.getElementById('canvas'); " +
      "const menu = c.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true })); " +
      "const css = (el) => { const s = getComputedStyle(el); return [s.touchAction, s.userSelect, s.overscrollBehaviorY].join(' '); }; " +
      "return { gestures: window.gestures, menuShown: menu, viewport: document.querySelector('meta[name=viewport]').content, " +
      "css: [css(document.documentElement), css(document.body), css(c)] }; })()");
    const g = cancelled.gestures;
    // Headless Chromium makes no double-tap or long-press gesture of these
    // touches (no dblclick, no contextmenu, no selection start on a page
    // that selects nothing): whatever comes is cancelled, and the menu is
    // asked for directly.
    check(g.touchmove && g.touchmove.seen >= 3 && g.touchmove.allowed === 0 && !cancelled.menuShown &&
          ["selectstart", "dblclick", "contextmenu"].every((n) => !g[n] || g[n].allowed === 0),
          "the page cancels every finger move, selection start, double click and long-press menu (" + JSON.stringify(g) + ")");
    check(/width=device-width/.test(cancelled.viewport) && /user-scalable=no/.test(cancelled.viewport) &&
          /maximum-scale=1\b/.test(cancelled.viewport) && cancelled.css.every((c) => c === "none none none" || c === "none none auto"),
          "no zoom in the viewport, no touch gestures, selection or overscroll in the style (" +
          cancelled.viewport + "; " + cancelled.css.join(", ") + ")");

    if (!(await reachHome(page, "the start scene reaches the home screen"))) return;
    check(true, "the start scene reaches the home screen");

    await closeAdIfShown(page, 4000);
    await page.waitForTimeout(1000);  // the home screen's panels settle
    await shot(page, "home");
    // The screenshot key hands a PNG over as a download.
    const download = page.waitForEvent("download", { timeout: 15000 }).catch(() => null);
    await page.keyboard.press("Space");
    const dl = await download;
    const png = dl && fs.readFileSync(await dl.path());
    check(dl && /^shot_[0-9.]+\.png$/.test(dl.suggestedFilename()) && png.subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10])),
          "the screenshot key downloads a PNG (" + (dl ? dl.suggestedFilename() + ", " + png.length + " bytes" : "none") + ")");
    if (png) {
      // A whole frame (the drawing buffer times the capture's factor), its
      // pixel rows all there, and compressed.
      const canvas = await page.evaluate(() => [document.getElementById("canvas").width, document.getElementById("canvas").height]);
      const w = png.readUInt32BE(16), h = png.readUInt32BE(20);
      const idat = [];
      for (let at = 8; at + 8 <= png.length; ) {
        const n = png.readUInt32BE(at), type = png.toString("latin1", at + 4, at + 8);
        if (type === "IDAT") idat.push(png.subarray(at + 8, at + 8 + n));
        at += 12 + n;
      }
      let rows = -1;
      try { rows = zlib.inflateSync(Buffer.concat(idat)).length / (w * 4 + 1); } catch (e) { rows = -1; }
      const k = w / canvas[0];
      check(Number.isInteger(k) && k >= 1 && h === canvas[1] * k && rows === h && png.length < (w * h * 4) / 4,
            `the screenshot is a ${w}x${h} frame of the ${canvas[0]}x${canvas[1]} canvas, ${(png.length / 1024).toFixed(0)} KB ` +
            `of ${(w * h * 4 / 1048576).toFixed(1)} MB raw`);
    }
    if (!(await tapObject(page, "PlayButton"))) return;
    await page.waitForTimeout(1200);
    if (!(await tapObject(page, "Level 1"))) return;
    await closeAdIfShown(page, 3000);
    if (!(await waitFor(page, sceneIs, "MainGame", "level 1 starts from the level selector"))) return;
    check(true, "PLAY, the level selector and level 1");

    // The game's opening fade, then the pin under the coin goes left.
    await page.waitForFunction(() => {
      const start = (window.pinfall.trace || []).filter((e) => e.ev === "scene" && e.name === "MainGame").pop();
      return start && window.pinfall.time > start.t + 3.2;
    }, null, { timeout: 30000 });
    const pin = await page.evaluate(() => window.pinfall.locate("Pin 1"));
    if (!check(!!pin, "the winning pin is on the screen")) return;
    await shot(page, "level 1");
    await swipe(cdp, pin, { x: pin.x - 450 * 0.3, y: pin.y });
    const won = await waitFor(page, () => (window.pinfall.trace || []).some((e) => e.ev === "outcome" && e.result === "won"),
                              null, "a touch swipe on the winning pin wins the round", 40000);
    if (won) check(true, "a touch swipe on the winning pin wins the round");
    const buzzes = await page.evaluate(() => window.buzzes);
    check(buzzes.length === 1 && buzzes[0] > 0 && buzzes[0] <= 50, "the pulled pin buzzes the phone once, briefly (" + buzzes.join(", ") + ")");

    // The clear sequence stores the unlocked level two seconds later, as its
    // panel opens; the page reloads in that very moment, before IndexedDB
    // has it.
    const early = await page.evaluate(() => {
      if ((window.pinfall.trace || []).some((e) => e.key === "LockLevel" && e.value === 2)) return true;
      window.reloadAtUnlock = true;
      return false;
    });
    if (early) await page.reload();
    let reloaded = early;
    for (const by = Date.now() + 20000; !reloaded && Date.now() < by;) {
      await page.waitForTimeout(100);
      reloaded = await page.evaluate(() => !!sessionStorage.getItem("reloadedAtUnlock")).catch(() => false);  // mid-reload
    }
    check(reloaded && !early, "the clear stores LockLevel 2, and the page reloads then" + (early ? " (FAIL: it was stored before the reload was armed)" : ""));
    if (!(await reachHome(page, "the game starts again after a reload"))) return;
    await page.waitForFunction(() => !window.pinfall.saving, null, { timeout: 5000 }).catch(() => {});
    const after = await storedPrefs(page);
    check(after && after.LockLevel === 2 && after.StartGame === 1,
          "a reload in the moment the clear is stored keeps LockLevel 2, in IndexedDB too (" + JSON.stringify(after) + ")");
    await page.reload();
    await reachHome(page, "the game starts after a second reload");
    const again = await storedPrefs(page);
    check(again && again.LockLevel === 2, "and the reload after that still has it");

    // Offline: the service worker's copy starts the game.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await context.setOffline(true);
    await page.reload();
    const offline = await reachHome(page, "the game starts offline");
    if (offline) check(true, "an offline reload starts the game from the service worker");
    await context.setOffline(false);

    // A hidden tab (another app, a locked phone) as a browser hides it: the
    // visibility changes and no frame comes until it shows again. The game
    // holds its time and silences its sound at once; shown again, time runs
    // on from where it was and the sound comes back.
    const setHidden = (hidden) => page.evaluate((h) => {
      window.emulatedHidden = h;
      window.shownAt = performance.now();
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
      Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
      document.dispatchEvent(new Event("visibilitychange"));
      if (!h) window.framesHeld.splice(0).forEach((f) => window.requestAnimationFrame(f));
    }, hidden);
    const state = () => page.evaluate(() => ({ time: window.pinfall.time, audio: AL.currentCtx.audioCtx.state,
      since: (performance.now() - window.shownAt) / 1000,
      clock: window.pinfall.trace.filter((e) => e.ev === "clock" && (e.hold || e.release) === "page hidden").map((e) => (e.hold ? "hold" : "release")) }));
    await page.waitForTimeout(500);
    await setHidden(true);
    await page.waitForFunction(() => AL.currentCtx.audioCtx.state === "suspended", null, { timeout: 3000 }).catch(() => {});
    const hidden = await state();
    await page.waitForTimeout(1000);
    const still = await state();
    check(still.time === hidden.time && hidden.audio === "suspended" && hidden.clock.slice(-1)[0] === "hold",
          "a hidden tab holds game time and the sound at once (" + JSON.stringify(hidden) + ")");
    await setHidden(false);
    await page.waitForTimeout(700);
    await page.waitForFunction(() => AL.currentCtx.audioCtx.state === "running", null, { timeout: 3000 }).catch(() => {});
    const back = await state();
    // At most the time it has been shown (and one frame's slack): the hidden
    // second is not played.
    check(back.time > hidden.time && back.time - hidden.time < back.since + 0.1 && back.audio === "running" &&
          back.clock.slice(-1)[0] === "release",
          "shown again, game time runs on from where it was and the sound is back (" + JSON.stringify(back) + ")");

    // The game fills a tall phone and a wide screen, its buttons on them.
    for (const [w, h, dpr, want] of [[412, 915, 2.625, [644, 1431]], [800, 450, 2, [1280, 720]]]) {
      await cdp.send("Emulation.setDeviceMetricsOverride", { width: w, height: h, deviceScaleFactor: dpr, mobile: true });
      await page.waitForFunction((ww) => document.getElementById("canvas").width === ww, want[0], { timeout: 10000 }).catch(() => {});
      await page.waitForTimeout(500);
      const fit = await page.evaluate(() => {
        const c = document.getElementById("canvas"), r = c.getBoundingClientRect();
        return { rect: [r.left, r.top, r.width, r.height], buffer: [c.width, c.height], play: window.pinfall.locate("PlayButton") };
      });
      const p = fit.play;
      check(fit.rect.join() === [0, 0, w, h].join() && fit.buffer.join() === want.join() && p && p.x > 0 && p.x < w && p.y > 0 && p.y < h,
            `at ${w}x${h} the canvas fills the screen, draws ${want.join("x")} and PLAY is on it (` + JSON.stringify(fit) + ")");
      await shot(page, `home at ${w}x${h}`);
    }

    // A phone's density: the drawing buffer stays within the pixel budget
    // (720x1280 for this page at DPR 3) and a touch still lands on its button.
    await cdp.send("Emulation.setDeviceMetricsOverride", { width: 450, height: 800, deviceScaleFactor: 3, mobile: true });
    await page.waitForFunction(() => document.getElementById("canvas").width === 720, null, { timeout: 10000 }).catch(() => {});
    const buffer = await page.evaluate(() => [document.getElementById("canvas").width, document.getElementById("canvas").height, devicePixelRatio]);
    check(buffer[0] === 720 && buffer[1] === 1280 && buffer[2] === 3,
          "at DPR 3 the canvas draws 720x1280 pixels, not 1350x2400 (" + buffer.join(", ") + ")");
    await waitFor(page, () => window.pinfall.locate("PlayButton"), null, "the home screen at DPR 3", 10000);
    await shot(page, "home at DPR 3");
    if (await tapObject(page, "PlayButton"))
      await waitFor(page, () => window.pinfall.locate("Level 1"), null, "PLAY opens the level selector at DPR 3", 10000) &&
        check(true, "a tap at DPR 3 presses PLAY");
    if (process.env.PINFALL_SHOTS) {
      await page.waitForTimeout(1500);  // the selector's panel has settled
      await shot(page, "level selector at DPR 3");
    }
    await cdp.send("Emulation.setDeviceMetricsOverride", { width: 450, height: 800, deviceScaleFactor: 1, mobile: true });

    // Two tabs of the game, the player going from one to the other (a
    // headless browser draws only the tab in front, as a phone shows one).
    // The first, "Vir" on, loses level 1: the pin and the hero's death buzz.
    // The second turns "Vir" off and loses it with no buzz at all; as its
    // hero dies, a third tab stores LockLevel 5 (as that tab's write lands:
    // its synchronous mirror). The second tab's round, ending later on the
    // LockLevel it read (2), stores its coins and lives and keeps level 5
    // open. The first, brought to the front, reads that save without a
    // reload: every key as the second tab stored it.
    const keys = ["StartGame", "Coin", "Life", "Sound", "Music", "Vir", "LockLevel", "CurrentLevel"];
    const on = await loseLevel1(page);
    check(on && on.length === 2 && on[0] <= 50 && on[1] > on[0],
          "with \"Vir\" on, the pulled pin buzzes briefly and the hero's death longer (" + (on || []).join(", ") + ")");
    const roundStored = () => {
      const t = window.pinfall.trace, lost = t.map((e) => e.ev === "outcome").lastIndexOf(true);
      return lost >= 0 && t.slice(lost).some((e) => e.ev === "pref");
    };
    // Its round stores coins and lives two seconds on (a tab behind another
    // gets few frames).
    await waitFor(page, roundStored, null, "the first tab's lost round stores the save", 15000);
    // Headless Chromium keeps every tab "visible": the switch is emulated as
    // a phone's browser makes it (hidden going back, shown coming to the front).
    await setHidden(true);
    const tab = await context.newPage();
    watch(tab, "second tab: ");
    await tab.goto(url);
    if (!(await reachHome(tab, "a second tab reaches the home screen"))) return;
    if (!(await toggleSetting(tab, "VirButton", "Vir"))) return;
    const first = await storedPrefs(tab);
    check(first && first.Vir === 0 && first.LockLevel === 2, "the second tab turns \"Vir\" off and stores it (" + JSON.stringify(first) + ")");
    const off = await loseLevel1(tab);
    check(off && off.length === 0, "with \"Vir\" off, neither the pin nor the hero's death buzzes (" + (off ? off.length : "no round") + ")");
    const third = await tab.evaluate(() => {
      const t = window.pinfall.trace, lost = t.map((e) => e.ev === "outcome").lastIndexOf(true);
      const key = "pinfall:/save/prefs.json", m = JSON.parse(localStorage.getItem(key));
      const save = JSON.parse(m.text);
      save.LockLevel = 5;
      localStorage.setItem(key, JSON.stringify({ t: Date.now(), text: JSON.stringify(save, null, 2) + "\n" }));
      return { early: t.slice(lost).some((e) => e.ev === "pref"), held: window.pinfall.pref("LockLevel") };
    });
    check(!third.early && third.held === 2, "a third tab stores LockLevel 5 while the second holds " + third.held +
          (third.early ? " (FAIL: the round had stored its save already)" : ""));
    await waitFor(tab, roundStored, null, "the second tab's lost round stores the save", 15000);
    await tab.waitForFunction(() => !window.pinfall.saving, null, { timeout: 5000 }).catch(() => {});
    const later = await storedPrefs(tab), held = await heldPrefs(tab, keys);
    check(later && keys.every((k) => later[k] === held[k]) && later.LockLevel === 5 && later.Vir === 0,
          "the second tab's late write keeps LockLevel 5, in IndexedDB too (" + JSON.stringify(later) + ")");
    await page.bringToFront();
    await setHidden(false);
    const fresh = await waitFor(page, ([ks, want]) => ks.every((k) => window.pinfall.pref(k) === want[k]), [keys, later],
                                "the first tab, brought to the front, reads the later save", 10000);
    if (fresh) check(true, "the first tab, brought to the front, holds the later save without a reload");
    await tab.close();

    check(errors.length === 0, "no page errors" + (errors.length ? ": " + errors.slice(0, 3).join(" | ") : ""));
  } finally {
    await context.close();
    server.close();
    fs.rmSync(userDir, { recursive: true, force: true });
  }
}

main().then(() => {
  if (failures) { console.log(failures + " check(s) failed"); process.exit(1); }
}, (e) => { console.error(e); process.exit(1); });
