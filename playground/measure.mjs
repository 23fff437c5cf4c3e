// Figures of the playground: the size of what a browser downloads, the time from page load to the
// first complete menu, and the processor time of a page whose menu waits for a key.
//   node playground/measure.mjs [SITE] [LOADS] [OTHER-SITE]   (scripts/measure-playground.sh runs
//   it; with OTHER-SITE, say an older build of the page, the page loads alternate between the two
//   sites, so that both meet the same load of the machine, and both are reported, and the other's
//   example takes its turn among the waiting pages; CPU_ROUNDS=N rounds of waiting pages, 3)
import { readFileSync, readdirSync, statSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { join, resolve } from "node:path";

import { serveSite } from "./serve.mjs";
import { openBrowser, openPlayground } from "./test/browser.mjs";

const site = resolve(process.argv[2] || "build-web/site");
const loads = Number(process.argv[3] || 10);
const other = process.argv[4] ? resolve(process.argv[4]) : null;
const waitSeconds = 20;
const cpuRounds = Number(process.env.CPU_ROUNDS || 3);  // rounds of waiting pages

function sizes() {
  const rows = [];
  for (const name of readdirSync(site).sort()) {
    const path = join(site, name);
    if (statSync(path).isFile()) rows.push([name, statSync(path).size]);
  }
  return rows;
}

// The processes running now: pid -> parent, processor ticks used so far (user + system) and kind
// (the browser, its GPU and utility processes, renderers, and the renderers of the browser's own
// pages, WebUI, such as a new window's omnibox).
function processes() {
  const all = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      const command = readFileSync(`/proc/${entry}/cmdline`, "utf8");
      const type = /--type=([a-z-]+)/.exec(command);
      let kind = type ? type[1] : "browser";
      if (kind === "renderer" && /\bwebui\b/.test(command)) kind = "webui renderer";
      all.set(Number(entry), { parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]), kind });
    } catch { /* the process ended meanwhile */ }
  }
  return all;
}

// The processes of all that runs under pid, pid included.
function treeOf(pid) {
  const all = processes();
  const tree = new Set([pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [p, process_] of all) {
      if (!tree.has(p) && tree.has(process_.parent)) {
        tree.add(p);
        grew = true;
      }
    }
  }
  return [...tree].filter((p) => all.has(p)).map((p) => all.get(p));
}

// Processor ticks used so far by a process and all its descendants.
function treeTicks(pid) {
  return treeOf(pid).reduce((sum, process_) => sum + process_.ticks, 0);
}

// The same, added up by the kind of process.
function ticksByKind(pid) {
  const kinds = new Map();
  for (const { kind, ticks } of treeOf(pid)) kinds.set(kind, (kinds.get(kind) || 0) + ticks);
  return kinds;
}

const clockTicks = Number(execFileSync("getconf", ["CLK_TCK"]).toString().trim());
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const medianOf = (list) => [...list].sort((a, b) => a - b)[list.length >> 1];

async function cpuPercent(session, page) {
  await sleep(3000);  // let the start settle
  const pid = session.browser.process().pid;
  const before = treeTicks(pid);
  await sleep(waitSeconds * 1000);
  const used = treeTicks(pid) - before;
  await page.close();
  return (100 * used) / clockTicks / waitSeconds;
}

// When each step of a load was done, in ms from navigation start: the page's HTML arriving and
// being parsed, the engine's code compiled and instantiated, the module ready, the first run
// started and the first menu on the canvas.
function stepTimes() {
  const steps = {};
  const navigation = performance.getEntriesByType("navigation")[0];
  steps["html received"] = navigation.responseEnd;
  for (const mark of performance.getEntriesByType("mark")) {
    if (mark.name.startsWith("vd-")) steps[mark.name.slice(3)] = mark.startTime;
  }
  steps["parsed"] = navigation.domInteractive;
  steps["engine ready"] = window.vdPlayground.engineReadyMs();
  steps["first menu"] = window.vdPlayground.firstMenuMs();
  return steps;
}

const session = await openBrowser(site);
try {
  console.log(`load: ${execFileSync("uptime").toString().trim()}`);
  // index.html holds all the page's JavaScript (with its style sheet, font and example).
  let all = 0;
  for (const [name, size] of sizes()) {
    console.log(`size: ${name.padEnd(16)} ${String(size).padStart(8)} bytes`);
    all += size;
  }
  console.log(`size: the whole page (wasm + index.html with all the JavaScript) ${all} bytes ` +
              `(${(all / 1024).toFixed(0)} KiB)`);

  // Page loads in fresh browser contexts: navigation start to the first complete menu on the
  // canvas. A new context opens a new window, and headless chromium starts its own pages for the
  // window (omnibox, composebox) at the same time; the second series waits for those to settle
  // before it navigates, so that it shows the page's own time, what a visitor sees who opens the
  // link in a running browser: the figure the target of 300 ms is for.
  const sites = [{ name: site, url: session.url }];
  let otherServer = null;
  if (other) {
    otherServer = await serveSite(other, 0);
    sites.push({ name: other, url: `http://127.0.0.1:${otherServer.address().port}/` });
  }
  const browserPid = session.browser.process().pid;
  for (const settleMs of [0, 3000]) {
    for (const s of sites) {
      s.times = [];
      s.stages = {};      // step of the load -> its times since navigation start
      s.engine = [];      // from the module being ready to the menu on the canvas
      s.processor = {};   // kind of process -> its processor time from navigation to the menu
    }
    for (let i = 0; i < loads; ++i) {
      for (let k = 0; k < sites.length; ++k) {
        const s = sites[(i + k) % sites.length];
        const context = await session.browser.createBrowserContext();
        const page = await context.newPage();
        if (settleMs) await sleep(settleMs);
        const before = ticksByKind(browserPid);
        await page.goto(s.url, { waitUntil: "load" });
        await page.waitForFunction(() => window.vdPlayground && window.vdPlayground.firstMenuMs() !== null);
        const after = ticksByKind(browserPid);
        for (const [kind, ticks] of after) {
          (s.processor[kind] ||= []).push(((ticks - (before.get(kind) || 0)) * 1000) / clockTicks);
        }
        s.times.push(await page.evaluate(() => window.vdPlayground.firstMenuMs()));
        s.engine.push(s.times[s.times.length - 1] - await page.evaluate(() => window.vdPlayground.engineReadyMs()));
        const steps = await page.evaluate(stepTimes);
        for (const [name, ms] of Object.entries(steps)) (s.stages[name] ||= []).push(ms);
        await context.close();
      }
    }
    const how = settleMs ? `navigating ${settleMs / 1000} s after the new window opened`
                         : "navigating as soon as the new window is open";
    for (const s of sites) {
      const { times, engine, stages, processor } = s;
      console.log(`first menu${settleMs ? " (settled: the page's own load)" : " (a new window)"}${other ? " of " + s.name : ""}: ` +
                  `median ${medianOf(times).toFixed(0)} ms, ` +
                  `fastest ${Math.min(...times).toFixed(0)} ms, slowest ${Math.max(...times).toFixed(0)} ms ` +
                  `over ${loads} loads (from navigation start, each in a fresh browser context, ${how}); ` +
                  `of which module ready to menu on the canvas: median ${medianOf(engine).toFixed(0)} ms`);
      console.log(`  steps (median ms from navigation start): ` +
                  Object.entries(stages).map(([name, list]) => `${name} ${medianOf(list).toFixed(0)}`).join(", "));
      console.log(`  processor time from navigation until the menu was seen (median ms, by kind of process): ` +
                  Object.entries(processor).filter(([, list]) => medianOf(list) > 0)
                      .map(([kind, list]) => `${kind} ${medianOf(list).toFixed(0)}`).join(", "));
    }
  }
  // The processor time of waiting pages, in rounds that take the pages in turn, so that what else
  // the machine does falls on all of them alike.
  const editedPage = async (edit) => {
    const page = await openPlayground(session);
    await page.$eval("#source", (e, edit) => {
      // Without its tasks: nothing on the screen changes or blinks while the menu waits. Without
      // blinking: the tasks take turns as before, and none of them blinks.
      e.value = edit === "tasks" ? e.value.split("\n").filter((l) => !/^task |^  wait /.test(l)).join("\n")
                                 : e.value.replaceAll("-BLINK@", "@");
      e.dispatchEvent(new Event("input"));
    }, edit);
    await page.waitForFunction(() => window.vdPlayground.runs() === 2);
    return page;
  };
  const pages = [
    ["the example waiting (its tasks change the screen every 4 to 5 s; the second one's NEW blinks)",
     () => openPlayground(session)],
    ["the example without its blinking", () => editedPage("blink")],
    ["the example without its tasks", () => editedPage("tasks")],
  ];
  if (other) {
    pages.push([`the example of ${other}`,
                () => openPlayground({ browser: session.browser, url: sites[1].url })]);
  }
  pages.push(["an empty page", async () => {
    const page = await session.browser.newPage();
    await page.goto("about:blank");
    return page;
  }]);
  const used = pages.map(() => []);
  for (let round = 0; round < cpuRounds; ++round) {
    for (const [i, [, open]] of pages.entries()) used[i].push(await cpuPercent(session, await open()));
  }
  const empty = medianOf(used[pages.length - 1]);
  for (const [i, [what]] of pages.entries()) {
    const median = medianOf(used[i]);
    const above = i < pages.length - 1 ? `, ${(median - empty).toFixed(2)} above an empty page` : "";
    console.log(`cpu: ${what}: median ${median.toFixed(2)} % of one core${above} ` +
                `(the whole browser, ${waitSeconds} s each in ${cpuRounds} rounds: ` +
                `${used[i].map((u) => u.toFixed(2)).join(", ")} %)`);
  }
  if (otherServer) {
    otherServer.closeAllConnections();  // the browser keeps its connections open
    await new Promise((done) => otherServer.close(done));
  }
  console.log(`load: ${execFileSync("uptime").toString().trim()}`);
} finally {
  await session.close();
}
