'use strict';
// DeepL: POST /v2/translate and GET /v2/usage, on the free host (keys ending ":fx") and
// the paid host. Like the real service, each host refuses the other plan's keys.

function keyOf(req) {
  const m = /^DeepL-Auth-Key (.+)$/.exec(req.authorization || '');
  return m ? m[1] : '';
}

function refuse(req) {
  const key = keyOf(req);
  if (!key) return { status: 403, json: { message: 'Authorization failure, check auth_key' } };
  const free = key.endsWith(':fx');
  if (free !== (req.service === 'deepl-free')) {
    return { status: 403, json: { message: 'Wrong endpoint. Use the ' + (free ? 'free' : 'pro') + ' API host.' } };
  }
  return null;
}

function detect(text) {
  return /\p{Script=Han}/u.test(text) ? 'ZH' : 'EN';
}

function translate(req) {
  const denied = refuse(req);
  if (denied) return denied;
  const body = req.json;
  if (!body || !Array.isArray(body.text) || typeof body.target_lang !== 'string') {
    return { status: 400, json: { message: "Value for 'text' not supported." } };
  }
  if (body.text.length > 50) return { status: 413, json: { message: 'Request Entity Too Large' } };
  return {
    json: {
      translations: body.text.map((t) => ({ detected_source_language: detect(t), text: '[' + body.target_lang + '] ' + t })),
    },
  };
}

function usage(req) {
  return refuse(req) || { json: { character_count: 0, character_limit: 500000 } };
}

module.exports = {
  names: ['deepl-free', 'deepl'],
  routes: { 'POST /v2/translate': translate, 'GET /v2/usage': usage },
};
