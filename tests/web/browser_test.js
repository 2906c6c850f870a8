// The game in Debian's Chromium on an emulated phone with real touch events:
// the start scene reaches the home screen and the screenshot key downloads a
// PNG; PLAY, the level selector and level 1; a swipe on the winning pin wins
// and buzzes once; a reload in the very moment the clear is stored keeps
// LockLevel 2; the game starts offline from the service worker; a hidden tab
// freezes game time; at a phone's density the drawing buffer keeps to its
// budget and taps still land.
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

function serve(dir) {
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
    const file = path.join(dir, rel);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-cache" });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok(server)));
}

let failures = 0;
function check(ok, what) {
  console.log((ok ? "ok   " : "FAIL ") + what);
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
async function shot(page, name) {
  if (process.env.PINFALL_SHOTS) await page.screenshot({ path: path.join(process.env.PINFALL_SHOTS, name + ".png") });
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

async function main() {
  const server = await serve(site);
  const url = "http://127.0.0.1:" + server.address().port + "/?test";
  const userDir = fs.mkdtempSync(path.join(os.tmpdir(), "pinfall-chromium-"));
  const context = await chromium.launchPersistentContext(userDir, {
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--no-first-run",
           "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required"],
    ...devices["Pixel 7"],
    viewport: { width: 450, height: 800 },
    deviceScaleFactor: 1,
  });
  const page = context.pages()[0] || (await context.newPage());
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  const cdp = await context.newCDPSession(page);
  // What the game asks of the phone's vibrator.
  // With window.reloadAtUnlock set, the page reloads in the very moment the
  // game stores the unlocked level: a player closing the game right then.
  await page.addInitScript(() => {
    window.buzzes = [];
    navigator.vibrate = (ms) => { window.buzzes.push(ms); return true; };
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
    await page.goto(url);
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

    // A hidden tab holds game time; showing it again lets time run on.
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
      Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
    await page.waitForTimeout(500);
    await setHidden(true);
    await page.waitForFunction(() => window.pinfall.held, null, { timeout: 5000 }).catch(() => {});
    const t0 = await page.evaluate(() => [window.pinfall.time, window.pinfall.realTime]);
    await page.waitForTimeout(1000);
    const t1 = await page.evaluate(() => [window.pinfall.time, window.pinfall.realTime]);
    check(t1[0] === t0[0] && t1[1] > t0[1], "a hidden tab freezes game time (game " + t0[0] + " -> " + t1[0] + " s)");
    await setHidden(false);
    await page.waitForTimeout(700);
    const t2 = await page.evaluate(() => window.pinfall.time);
    check(t2 > t1[0], "showing the tab again lets game time run on");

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
