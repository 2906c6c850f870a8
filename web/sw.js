// The offline copy: every file of the game is cached at install, and the game
// starts from the cache afterwards, network or not. A new build has a new
// version (the build writes it below), so its files replace the old ones.
"use strict";
const VERSION = "@VERSION@";
const CACHE = "pinfall-" + VERSION;
const FILES = @FILES@;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith("pinfall-") && k !== CACHE).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const req = event.request;
  if (req.method !== "GET" || new URL(req.url).origin !== self.location.origin) return;
  event.respondWith(
    caches.open(CACHE).then((c) =>
      // The page itself by path, whatever its query (?test, ?seed=...).
      c.match(req, { ignoreSearch: req.mode === "navigate" }).then((hit) => hit || fetch(req))));
});
