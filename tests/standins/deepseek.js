'use strict';
// DeepSeek: streamed POST /chat/completions (server-sent events with keep-alive comment
// lines) and GET /user/balance. A translation request (a user message holding { items })
// is answered with the items tagged "[EN]"; any other request with a short plain answer.

function chunk(content, { id = 'standin', model = 'deepseek-flash', finish = null, reasoning } = {}) {
  const delta = {};
  if (content != null) delta.content = content;
  if (reasoning != null) delta.reasoning_content = reasoning;
  return { id, object: 'chat.completion.chunk', model, choices: [{ index: 0, delta, finish_reason: finish }] };
}

/* The stream lines of an answer text cut into small deltas, with a keep-alive comment
 * first and [DONE] last. `finish` is the last chunk's finish_reason ("stop", "length"). */
function deepseekStream(text, { finish = 'stop', piece = 12, model } = {}) {
  const items = [{ comment: 'keep-alive' }, { data: chunk('', { model }) }];
  for (let i = 0; i < text.length; i += piece) items.push({ data: chunk(text.slice(i, i + piece), { model }) });
  items.push({ data: chunk('', { model, finish }) });
  items.push({ data: '[DONE]' });
  return items;
}

function translationAnswer(body) {
  const user = body && Array.isArray(body.messages) ? body.messages.find((m) => m && m.role === 'user') : null;
  let payload = null;
  try {
    payload = JSON.parse(user.content);
  } catch (_) {
    return null;
  }
  if (!payload || !Array.isArray(payload.items)) return null;
  return JSON.stringify({ items: payload.items.map((it) => ({ id: it.id, lang: 'zh', text: '[EN] ' + it.text })) });
}

function authorized(req) {
  return /^Bearer .+/.test(req.authorization || '');
}

const unauthorized = {
  status: 401,
  json: { error: { message: 'Authentication Fails, Your api key is invalid', type: 'authentication_error', code: 'invalid_request_error' } },
};

function chat(req) {
  if (!authorized(req)) return unauthorized;
  if (!req.json || !Array.isArray(req.json.messages)) {
    return { status: 422, json: { error: { message: 'Failed to deserialize the JSON body', type: 'invalid_request_error' } } };
  }
  const text = translationAnswer(req.json) || 'OK';
  return { stream: deepseekStream(text, { model: req.json.model }) };
}

function balance(req) {
  if (!authorized(req)) return unauthorized;
  return {
    json: { is_available: true, balance_infos: [{ currency: 'CNY', total_balance: '10.00', granted_balance: '0.00', topped_up_balance: '10.00' }] },
  };
}

module.exports = {
  names: ['deepseek'],
  routes: { 'POST /chat/completions': chat, 'GET /user/balance': balance },
  chunk,
  deepseekStream,
};
