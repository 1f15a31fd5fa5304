// A light colouring for log files: dates and times, severity words, quoted
// strings and numbers.
import { Tag, tags } from '@lezer/highlight';

export const logTags = {
  error: Tag.define(tags.invalid),
  warning: Tag.define(),
  info: Tag.define(),
  debug: Tag.define(tags.comment),
  date: Tag.define(tags.number),
};

const DATE = /^\d{4}-\d{2}-\d{2}(?:[T ]\d{2}:\d{2}(?::\d{2}(?:[.,]\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?)?/;
const TIME = /^\d{2}:\d{2}:\d{2}(?:[.,]\d+)?/;
const LEVELS = [
  [/^(?:error|err|fatal|crit(?:ical)?|severe|emerg|alert|panic|fail(?:ed|ure)?)\b/i, 'logError'],
  [/^(?:warn(?:ing)?)\b/i, 'logWarning'],
  [/^(?:info|notice)\b/i, 'logInfo'],
  [/^(?:debug|trace|verbose)\b/i, 'logDebug'],
];

export const logMode = {
  name: 'log',
  tokenTable: {
    logError: logTags.error,
    logWarning: logTags.warning,
    logInfo: logTags.info,
    logDebug: logTags.debug,
    logDate: logTags.date,
  },
  token(stream) {
    if (stream.eatSpace()) return null;
    if (stream.match(DATE) || stream.match(TIME)) return 'logDate';
    for (const [pattern, style] of LEVELS) if (stream.match(pattern)) return style;
    // Only double quotes: apostrophes are common in prose messages.
    if (stream.eat('"')) {
      let escaped = false;
      for (let char; (char = stream.next()) !== undefined;) {
        if (char === '"' && !escaped) break;
        escaped = !escaped && char === '\\';
      }
      return 'string';
    }
    if (stream.match(/^\d+(?:\.\d+)*\b/)) return 'number';
    if (!stream.match(/^\w+/)) stream.next();
    return null;
  },
};
