// A player in the page, for tests/online/live.sh: headless Chromium opens
// the page a server serves, shares the game in play, and then, as the test
// asks (a file of FOLDER each), hides the game's tab behind another tab and
// brings it back, which is what makes the browser say the tab is hidden and
// shown (visibilitychange), then goes on with the pause key.
//   node tests/web/share_and_hide.mjs URL FOLDER
// Writes FOLDER/address (the live game's address) once shared; waits for
// FOLDER/hide, then writes FOLDER/hidden; FOLDER/show, then FOLDER/shown;
// FOLDER/go-on (presses p), then FOLDER/going; FOLDER/done, and ends.
// FOLDER/problems: errors of the page's scripts.
//   CHROMIUM  the browser (default /usr/bin/chromium)
import {existsSync, mkdirSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {gatherProblems, launchChromium} from './chromium.mjs';

const [url, folder] = process.argv.slice(2);
const WAIT_MS = 120000;
mkdirSync(folder, {recursive: true});

// Until the test has written FOLDER/NAME.
async function asked(name) {
  const deadline = Date.now() + WAIT_MS;
  while (!existsSync(join(folder, name))) {
    if (Date.now() > deadline) throw new Error(`never asked: ${name}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

const browser = await launchChromium(join(folder, 'profile'));
let status = 1;
const problems = [];
try {
  const page = await browser.newPage();
  gatherProblems(page, problems);
  await page.goto(`${url}?seed=7`);
  await page.waitForFunction(() => window.tenlanes.frames() > 0 && window.tenlanesOnline.checked(), {timeout: WAIT_MS});
  await page.type('#player-name', 'Cy');
  await page.click('#share-game');
  await page.waitForFunction(() => document.querySelector('#share-status a'), {timeout: WAIT_MS});
  writeFileSync(join(folder, 'address'), await page.$eval('#share-status a', (a) => a.href));
  await page.focus('#screen');

  await asked('hide');
  const other = await browser.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.hidden, {timeout: WAIT_MS});
  writeFileSync(join(folder, 'hidden'), '');

  await asked('show');
  await page.bringToFront();
  await page.waitForFunction(() => !document.hidden, {timeout: WAIT_MS});
  writeFileSync(join(folder, 'shown'), '');

  await asked('go-on');
  await page.focus('#screen');
  await page.keyboard.press('p');
  writeFileSync(join(folder, 'going'), '');
  await asked('done');
  status = 0;
} catch (e) {
  problems.push(e.message);
} finally {
  writeFileSync(join(folder, 'problems'), problems.map((p) => `${p}\n`).join(''));
  await browser.close();
}
process.exit(status);
