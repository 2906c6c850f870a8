// A benchmark, not a test: frames a second in headless Chromium at 450x800,
// on the home screen (after the start scene and its test ad) and on the
// heaviest level (its solution's swipes played with touch, liquids in
// motion); and the size of the first download, gzipped.
//   NODE_PATH=~/.cache/pinfall-web/node/node_modules node bench/web/web_bench.js build-web/site [LEVEL]
// PINFALL_BENCH=home or =level runs one of the two; PINFALL_DPR=N emulates a
// phone of N device pixels per CSS pixel (default 3, a common phone's);
// PINFALL_GL=llvmpipe draws with Mesa's llvmpipe instead of SwiftShader;
// PINFALL_SCALE=fixed turns the game's dynamic resolution off.
// PINFALL_BENCH=ceiling measures the instrument instead of the game: a page
// without a canvas, then one WebGL canvas of the game's drawing buffer with
// the game's context settings, only cleared, then with full-screen quads
// drawn over the clear, blended and opaque: what any game can reach here.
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

// The instrument's own ceiling: ?quads=N&blend=0|1&gl=0|1.
const CEILING = `<!doctype html><meta name="viewport" content="width=device-width, initial-scale=1">
<style>html,body{margin:0;height:100%;overflow:hidden;background:#000}canvas{position:fixed;inset:0;width:100vw;height:100vh}</style>
<canvas id="c"></canvas><script>
const q = new URLSearchParams(location.search), quads = Number(q.get("quads") || 0);
window.pinfall = { frame: 0, cost: { step: 0, build: 0, draw: 0 } };
const c = document.getElementById("c");
if (q.get("gl") === "0") { c.remove(); } else {
  // The game's buffer: the CSS size times the pixel ratio within 720x1280's pixels.
  const r = Math.max(Math.min(devicePixelRatio, Math.sqrt(720 * 1280 / (innerWidth * innerHeight))), 1);
  c.width = Math.round(innerWidth * r); c.height = Math.round(innerHeight * r);
}
// What emscripten's EGL asks for the game: no alpha, depth, stencil or antialiasing.
const g = q.get("gl") === "0" ? null : c.getContext("webgl", { alpha: false, depth: false, stencil: false, antialias: false });
if (g) {
  const sh = (t, src) => { const s = g.createShader(t); g.shaderSource(s, src); g.compileShader(s); return s; };
  const p = g.createProgram(), tex = q.get("tex");
  g.attachShader(p, sh(g.VERTEX_SHADER, (tex === "skip" ? "attribute vec2 a; varying vec2 uv; void main(){uv=vec2(-1.0); gl_Position" :
    "attribute vec2 a; varying vec2 uv; void main(){uv=a*0.2+0.5; gl_Position") + "=vec4(a,0.,1.);}"));
  // tex=1: each quad samples a 1024x1024 texture as the game's atlas is
  // sampled (tex=mip: mipmapped, trilinear, as the atlas).
  // tex=skip: the same shader, but the quads are solid and branch past the texture.
  g.attachShader(p, sh(g.FRAGMENT_SHADER, tex ? "precision mediump float; uniform vec4 k; uniform sampler2D t; varying vec2 uv;" +
    " void main(){ if (uv.x < 0.0) gl_FragColor=k; else gl_FragColor=k*texture2D(t,uv);}" : "precision mediump float; uniform vec4 k; void main(){gl_FragColor=k;}"));
  g.linkProgram(p); g.useProgram(p);
  g.bindBuffer(g.ARRAY_BUFFER, g.createBuffer());
  g.bufferData(g.ARRAY_BUFFER, new Float32Array([-1,-1, 1,-1, -1,1, 1,1]), g.STATIC_DRAW);
  g.enableVertexAttribArray(0); g.vertexAttribPointer(0, 2, g.FLOAT, false, 0, 0);
  if (q.get("blend") !== "0") { g.enable(g.BLEND); g.blendFunc(g.SRC_ALPHA, g.ONE_MINUS_SRC_ALPHA); }
  if (tex) {
    g.bindTexture(g.TEXTURE_2D, g.createTexture());
    const px = new Uint8Array(1024 * 1024 * 4);
    for (let i = 0; i < px.length; i++) px[i] = (i * 37) & 255;
    g.texImage2D(g.TEXTURE_2D, 0, g.RGBA, 1024, 1024, 0, g.RGBA, g.UNSIGNED_BYTE, px);
    if (tex === "mip") { g.generateMipmap(g.TEXTURE_2D); g.texParameteri(g.TEXTURE_2D, g.TEXTURE_MIN_FILTER, g.LINEAR_MIPMAP_LINEAR); }
    else g.texParameteri(g.TEXTURE_2D, g.TEXTURE_MIN_FILTER, g.LINEAR);
  }
  window.pinfall.attributes = JSON.stringify(g.getContextAttributes());
  var k = g.getUniformLocation(p, "k");
}
const frame = () => {
  if (g) {
    g.clearColor(0.1, 0.2, 0.3, 1); g.clear(g.COLOR_BUFFER_BIT);
    for (let i = 0; i < quads; i++) { g.uniform4f(k, 0.5, 0.4 + 0.1 * i, 0.2, 0.5); g.drawArrays(g.TRIANGLE_STRIP, 0, 4); }
  }
  window.pinfall.frame++;
  requestAnimationFrame(frame);
};
requestAnimationFrame(frame);
</script>`;

async function main() {
  firstDownload();
  const server = http.createServer((req, res) => {
    if (req.url.startsWith("/ceiling")) { res.writeHead(200, { "Content-Type": "text/html" }); return res.end(CEILING); }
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
  page.on("pageerror", (e) => console.error(`page error: ${e.message}`));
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
    const canvas = document.querySelector("canvas");
    return [window.pinfall.frame, performance.now(), c.step, c.build, c.draw, canvas ? canvas.width : 0];
  });
  // The game's own main-thread work per frame over the last measure(), and
  // the drawing buffer's widths seen (the game lowers it when frames are slow).
  let work = "", widths = [];
  // Frames a second over `windows` 2-second windows.
  const measure = async (windows) => {
    const fps = [];
    const first = await sample();
    let a = first;
    widths = [first[5]];
    for (let i = 0; i < windows; i++) {
      await page.waitForTimeout(2000);
      const b = await sample();
      widths.push(b[5]);
      fps.push((b[0] - a[0]) / ((b[1] - a[1]) / 1000));
      a = b;
    }
    const n = Math.max(1, a[0] - first[0]);
    const ms = (i) => ((a[i] - first[i]) / n).toFixed(1);
    if (process.env.PINFALL_BENCH !== "ceiling") work = `; the game's own work a frame: step ${ms(2)} ms, draw list ${ms(3)} ms, GL calls ${ms(4)} ms`;
    return fps;
  };
  // The drawing buffer the game chose for the page's size and pixel ratio.
  const canvas = () => page.evaluate(() => {
    const c = document.querySelector("canvas");
    if (!c) return `no canvas at DPR ${window.devicePixelRatio}`;
    return `canvas ${c.width}x${c.height} for 450x800 CSS px at DPR ${window.devicePixelRatio}`;
  });
  const report = async (what, fps, extra) => console.log(`${what} at 450x800 in headless Chromium (${gl.name}), ${await canvas()}: ` +
      fps.map((f) => f.toFixed(1)).join(", ") + ` fps (buffer width ${widths.join(", ")}); mean ${(fps.reduce((x, y) => x + y, 0) / fps.length).toFixed(1)}` +
      `, lowest ${Math.min(...fps).toFixed(1)}` +
      ` (goal 60, at least 50)${extra}${work}; ${os.cpus().length} cores`);
  const which = process.env.PINFALL_BENCH || "both";
  // The game's dynamic resolution as a player gets it (?test alone fixes the
  // buffer for the tests); PINFALL_SCALE=fixed keeps the full buffer.
  const scaleQuery = process.env.PINFALL_SCALE === "fixed" ? "" : "&scale=auto";
  try {
    if (which === "ceiling") {
      const cases = [["no canvas", "gl=0"], ["cleared only", "quads=0"], ["1 blended quad", "quads=1"],
        ["3 blended quads", "quads=3"], ["3 opaque quads", "quads=3&blend=0"],
        ["3 blended textured quads", "quads=3&tex=1"], ["3 blended textured quads, trilinear", "quads=3&tex=mip"],
        ["3 blended solid quads, the texture branched past", "quads=3&tex=skip"]];
      for (const [what, query] of cases) {
        await page.goto(`${base}ceiling?${query}`);
        await page.waitForTimeout(1000);
        await report(`ceiling, ${what},`, await measure(3), "");
      }
      return;
    }
    if (which !== "level") {
      await page.goto(base + "?test" + scaleQuery);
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
    await page.goto(`${base}?test&level=${level}${scaleQuery}`);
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
