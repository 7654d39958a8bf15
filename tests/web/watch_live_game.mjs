// A spectator in the page, for tests/online/live.sh: headless Chromium opens
// a game's page on a server (/live/ID) and watches the game until its end
// notice stands and the server has said what became of the game, then
// writes down what the page showed.
//   node tests/web/watch_live_game.mjs URL FOLDER
// FOLDER/watching once the page shows the game; at its end FOLDER/shown (the
// picture with the end notice), FOLDER/last (the game's last picture, before
// the notice), each 25 rows with their trailing blanks cut, as tmux shows a
// terminal; FOLDER/notices (the page's notices, a line each), FOLDER/status
// (its status line) and FOLDER/problems (errors of its scripts); while it
// watches, FOLDER/bottoms, each new text of the picture's bottom row (where
// the program says what the player is doing) as it comes, and
// FOLDER/statuses, each new text of its status line (which says it too). Exit status
// 0 once the end notice stands, 1 when it does not within the time-out.
//   CHROMIUM           the browser (default /usr/bin/chromium)
//   LIVE_SPECTATOR_MS  the time-out (default 240000)
import {appendFileSync, mkdirSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {gatherProblems, launchChromium} from './chromium.mjs';

const [url, folder] = process.argv.slice(2);
const waitMs = Number(process.env.LIVE_SPECTATOR_MS || 240000);
const END_NOTICE = 'End of the recording';
mkdirSync(folder, {recursive: true});
const picture = (rows) => `${rows.map((r) => r.replace(/ +$/, '')).join('\n')}\n`;

const browser = await launchChromium(join(folder, 'profile'));
let status = 1;
const problems = [];
try {
  const page = await browser.newPage();
  gatherProblems(page, problems);
  await page.goto(url);
  await page.waitForFunction(() => window.tenlanes.frames() > 0, {timeout: waitMs});
  writeFileSync(join(folder, 'watching'), '');
  let bottom = null;
  let statusLine = null;
  const lookAtBottom = setInterval(() => {
    page.evaluate(() => [window.tenlanes.rows()[24], document.getElementById('status').textContent]).then(
      ([row, line]) => {
        const text = (row || '').replace(/ +$/, '');
        if (text !== bottom) appendFileSync(join(folder, 'bottoms'), `${text}\n`);
        bottom = text;
        if (line !== statusLine) appendFileSync(join(folder, 'statuses'), `${line}\n`);
        statusLine = line;
      }, () => {});
  }, 50);
  try {
    await page.waitForFunction((notice) => window.tenlanes.rows()[24].startsWith(notice),
                               {timeout: waitMs, polling: 100}, END_NOTICE);
    status = 0;
    // The server says whether it keeps the game once it has replayed it,
    // which may be a moment after the game's last line.
    await page.waitForFunction(
      () => [...document.querySelectorAll('#notices p')].some((p) => p.textContent.startsWith('The game has ended')),
      {timeout: Math.min(waitMs, 60000), polling: 100}).catch(() => {});
  } catch (e) {
    problems.push(`no end notice: ${e.message}`);
  }
  clearInterval(lookAtBottom);
  const seen = await page.evaluate(() => ({
    rows: window.tenlanes.rows(),
    recent: window.tenlanes.recentPictures(),
    notices: [...document.querySelectorAll('#notices p')].map((p) => p.textContent),
    status: document.getElementById('status').textContent,
  }));
  writeFileSync(join(folder, 'shown'), picture(seen.rows));
  const before = seen.recent.filter((rows) => !rows[24].startsWith(END_NOTICE)).pop();
  if (before) writeFileSync(join(folder, 'last'), picture(before));
  writeFileSync(join(folder, 'notices'), seen.notices.map((n) => `${n}\n`).join(''));
  writeFileSync(join(folder, 'status'), `${seen.status}\n`);
} catch (e) {
  problems.push(e.message);
} finally {
  writeFileSync(join(folder, 'problems'), problems.map((p) => `${p}\n`).join(''));
  await browser.close();
}
process.exit(status);
