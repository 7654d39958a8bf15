// A measurement, not a test: how busy the page's main thread is while the
// countdown before the first wave runs with no key pressed, by Chrome's own
// performance metrics (the time its tasks took, against the time passed).
//   node tests/web/page_busy.mjs PAGE_FOLDER [SECONDS]
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {launchChromium} from './chromium.mjs';

import {serveFolder} from '../../tools/web-serve.mjs';

const [folder, secondsText = '10'] = process.argv.slice(2);
const seconds = Number(secondsText);
const scratch = mkdtempSync(join(tmpdir(), 'tenlanes-busy-'));
const server = await serveFolder(folder, 0);
const browser = await launchChromium(join(scratch, 'profile'));
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/?seed=42`);
  await page.waitForFunction(() => window.tenlanes.frames() > 0, {timeout: 60000});
  await new Promise((done) => setTimeout(done, 1000));
  const metric = async () => {
    const m = await page.metrics();
    return {task: m.TaskDuration, script: m.ScriptDuration, layout: m.LayoutDuration, style: m.RecalcStyleDuration, at: m.Timestamp, frames: await page.evaluate(() => window.tenlanes.frames())};
  };
  const start = await metric();
  await new Promise((done) => setTimeout(done, seconds * 1000));
  const end = await metric();
  const busy = (100 * (end.task - start.task)) / (end.at - start.at);
  if (process.env.BUSY_DETAIL) console.log(["script","layout","style"].map((k) => `${k} ${(100 * (end[k] - start[k]) / (end.at - start.at)).toFixed(2)}%`).join(", "));
  console.log(`page: main thread busy ${busy.toFixed(2)}% of the time over ${seconds} s (${end.frames - start.frames} frames)`);
} finally {
  await browser.close();
  server.close();
  rmSync(scratch, {recursive: true, force: true});
}
