// The picture of the page in docs/playground.md: the example with the light bar on its third
// option and one checker finding marked in the editor.
//   node playground/screenshot.mjs [SITE] [OUT.png]
import { resolve } from "node:path";

import { openBrowser, openPlayground } from "./test/browser.mjs";

const site = resolve(process.argv[2] || "build-web/site");
const out = resolve(process.argv[3] || "docs/pictures/playground.png");
const session = await openBrowser(site);
try {
  const page = await openPlayground(session);
  await page.setViewport({ width: 1440, height: 860 });
  await page.$eval("#source", (e) => {
    e.value = e.value.replace("upgoto 10 ", "upgoto 11 ");
    e.dispatchEvent(new Event("input"));
  });
  await page.waitForFunction(() => window.vdPlayground.findings().length > 0);
  await page.evaluate(() => {
    const source = document.getElementById("source");
    const line = source.value.split("\n").findIndex((l) => l.includes("upgoto 11"));
    source.scrollTop = Math.max(0, (line - 8) * 18);
    source.dispatchEvent(new Event("scroll"));
  });
  await page.focus("#screen");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("ArrowDown");
  await new Promise((done) => setTimeout(done, 500));
  await page.screenshot({ path: out });
  console.log(`wrote ${out}`);
} finally {
  await session.close();
}
