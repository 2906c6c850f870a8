// A benchmark, not a test: frames a second in headless Chromium at 450x800,
// on the home screen (after the start scene and its test ad) and on the
// heaviest level (its solution's swipes played with touch, liquids in
// motion); and the size of the first download, gzipped.
//   NODE_PATH=~/.cache/pinfall-web/node/node_modules node bench/web/web_bench.js build-web/site [LEVEL]
// PINFALL_BENCH=home or =level runs one of the two; PINFALL_DPR=N emulates a
// phone of N device pixels per CSS pixel (default 3, a common phone's);
// PINFALL_GL=llvmpipe draws with Mesa's llvmpipe instead of SwiftShader.
"use strict";
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const { chromium, devices } = require("playwright-core");

const site = path.resolve(process.argv[2] || "build-web/site");
const level = Number(process.argv[3] || 50);
const dpr = Number(process.env.PINFALL_DPR || 3);
// SwiftShader (Chromium's own software GL, what the browser test uses) or,
// with PINFALL_GL=llvmpipe, Mesa's llvmpipe through ANGLE: both draw on the
// CPU, llvmpipe a few times faster; neither is a phone's GPU.
const gl = process.env.PINFALL_GL === "llvmpipe"
  ? { name: "llvmpipe", flags: ["--use-angle=gl-egl", "--ignore-gpu-blocklist", "--ozone-platform=headless"] }
  : { name: "SwiftShader", flags: ["--disable-gpu"] };
const content = path.resolve(__dirname, "../../content");
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".png": "image/png" };

function firstDownload() {
  const sw = fs.readFileSync(path.join(site, "sw.js"), "utf8");
  const files = JSON.parse(/const FILES = (\[.*\]);/.exec(sw)[1]).filter((f) => f !== "./").concat(["sw.js"]);
  let raw = 0, gz = 0;
  for (const f of files) {
    const bytes = fs.readFileSync(path.join(site, f));
    const z = zlib.gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length;
    gz += z;
    console.log(`  ${f.padEnd(28)} ${(bytes.length / 1024).toFixed(0).padStart(6)} KB  ${(z / 1024).toFixed(0).padStart(5)} KB gzipped`);
  }
  console.log(`first download: ${(raw / 1048576).toFixed(2)} MB, ${(gz / 1048576).toFixed(2)} MB gzipped (goal: at most 2 MB)`);
}

function swipes() {
  const text = fs.readFileSync(path.join(content, "levels/solutions", `Level ${level}.solution`), "utf8");
  const out = [];
  for (const line of text.split("\n")) {
    const m = /^at\s+([0-9.]+)\s+(swipe|tap)\s+"([^"]+)"\s*(left|right|up|down)?/.exec(line.trim());
    if (m) out.push({ at: Number(m[1]), name: m[3], dir: m[2] === "tap" ? "tap" : m[4] });
  }
  return out;
}

async function main() {
  firstDownload();
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
    const file = path.join(site, rel);
    if (!file.startsWith(site + path.sep) || !fs.existsSync(file)) { res.writeHead(404); return res.end(); }
    res.writeHead(200, { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  const userDir = fs.mkdtempSync(path.join(os.tmpdir(), "pinfall-bench-"));
  const context = await chromium.launchPersistentContext(userDir, {
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true,
    args: ["--no-sandbox", "--no-first-run", "--disable-background-networking", "--disable-component-update", ...gl.flags],
    ...devices["Pixel 7"], viewport: { width: 450, height: 800 }, deviceScaleFactor: dpr,
  });
  const page = context.pages()[0] || (await context.newPage());
  const cdp = await context.newCDPSession(page);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const renderer = await page.evaluate(() => {
    const g = document.createElement("canvas").getContext("webgl");
    const info = g && g.getExtension("WEBGL_debug_renderer_info");
    return info ? g.getParameter(info.UNMASKED_RENDERER_WEBGL) : "unknown";
  });
  console.log(`WebGL: ${renderer}`);
  const sample = () => page.evaluate(() => {
    const c = window.pinfall.cost || { step: 0, build: 0, draw: 0 };
    return [window.pinfall.frame, performance.now(), c.step, c.build, c.draw];
  });
  // The game's own main-thread work per frame over the last measure().
  let work = "";
  // Frames a second over `windows` 2-second windows.
  const measure = async (windows) => {
    const fps = [];
    const first = await sample();
    let a = first;
    for (let i = 0; i < windows; i++) {
      await page.waitForTimeout(2000);
      const b = await sample();
      fps.push((b[0] - a[0]) / ((b[1] - a[1]) / 1000));
      a = b;
    }
    const n = Math.max(1, a[0] - first[0]);
    const ms = (i) => ((a[i] - first[i]) / n).toFixed(1);
    work = `; the game's own work a frame: step ${ms(2)} ms, draw list ${ms(3)} ms, GL calls ${ms(4)} ms`;
    return fps;
  };
  // The drawing buffer the game chose for the page's size and pixel ratio.
  const canvas = () => page.evaluate(() => {
    const c = document.getElementById("canvas");
    return `canvas ${c.width}x${c.height} for 450x800 CSS px at DPR ${window.devicePixelRatio}`;
  });
  const report = async (what, fps, extra) => console.log(`${what} at 450x800 in headless Chromium (${gl.name}), ${await canvas()}: ` +
      fps.map((f) => f.toFixed(1)).join(", ") + ` fps; mean ${(fps.reduce((x, y) => x + y, 0) / fps.length).toFixed(1)}` +
      `, lowest ${Math.min(...fps).toFixed(1)}` +
      ` (goal 60, at least 50)${extra}${work}; ${os.cpus().length} cores`);
  const which = process.env.PINFALL_BENCH || "both";
  try {
    if (which !== "level") {
      await page.goto(base + "?test");
      // The start scene ends with a test interstitial: closed as a player would.
      const by = Date.now() + 120000;
      while (Date.now() < by && !(await page.evaluate(() => window.pinfall && window.pinfall.scene === "MainHome"))) {
        const p = await page.evaluate(() => window.pinfall && window.pinfall.locate ? window.pinfall.locate("Test Ad Close") : null);
        if (p) await page.touchscreen.tap(p.x, p.y);
        await page.waitForTimeout(300);
      }
      for (let i = 0; i < 10; i++) {
        const p = await page.evaluate(() => window.pinfall.locate("Test Ad Close"));
        if (p) await page.touchscreen.tap(p.x, p.y);
        await page.waitForTimeout(300);
      }
      await report("home screen", await measure(5), "");
      await page.screenshot({ path: path.join(os.tmpdir(), "pinfall-bench-home.png") });
    }
    if (which === "home") return;
    await page.goto(`${base}?test&level=${level}`);
    await page.waitForFunction(() => window.pinfall && window.pinfall.scene === "MainGame", null, { timeout: 120000 });
    // The solution's moves are played with touch at their times while the
    // frames are counted from the start: the heaviest part of a level is
    // often before its liquids settle or set.
    const t0 = await page.evaluate(() => window.pinfall.time);
    const play = (async () => {
      for (const s of swipes()) {
        await page.waitForFunction((t) => window.pinfall.time >= t, t0 + s.at, { timeout: 120000, polling: 50 });
        const p = await page.evaluate((n) => window.pinfall.locate(n), s.name);
        if (!p) continue;
        if (s.dir === "tap") { await page.touchscreen.tap(p.x, p.y); continue; }
        const d = { left: [-135, 0], right: [135, 0], up: [0, -135], down: [0, 135] }[s.dir];
        const pt = (x, y) => [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
        await Promise.all([
          cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: pt(p.x, p.y) }),
          cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: pt(p.x + d[0], p.y + d[1]) }),
          cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] }),
        ]);
      }
    })();
    const fps = await measure(Number(process.env.PINFALL_WINDOWS || 7));
    await play;
    const outcome = await page.evaluate(() => (window.pinfall.trace || []).filter((e) => e.ev === "outcome").map((e) => e.result));
    await report(`level ${level} from its start, moves played`, fps, `; outcome ${outcome.join(",") || "none yet"}`);
    await page.screenshot({ path: path.join(os.tmpdir(), `pinfall-bench-level${level}.png`) });
  } finally {
    await context.close();
    server.close();
    fs.rmSync(userDir, { recursive: true, force: true });
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
