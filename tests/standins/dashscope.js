'use strict';
// DashScope's compatible-mode chat completions for the Qwen-MT models, mainland and
// international region. The answer is the text tagged with the target language.

function chat(req) {
  if (!/^Bearer .+/.test(req.authorization || '')) {
    return { status: 401, json: { error: { code: 'invalid_api_key', message: 'Incorrect API key provided.' } } };
  }
  const body = req.json;
  const message = body && Array.isArray(body.messages) ? body.messages[0] : null;
  const options = body && body.translation_options;
  if (!message || typeof message.content !== 'string' || !options) {
    return { status: 400, json: { error: { code: 'InvalidParameter', message: 'translation_options is required' } } };
  }
  return {
    json: {
      id: 'chatcmpl-standin',
      model: body.model,
      choices: [{ index: 0, finish_reason: 'stop', message: { role: 'assistant', content: '[' + options.target_lang + '] ' + message.content } }],
      usage: { input_tokens: message.content.length, output_tokens: message.content.length + 5 },
    },
  };
}

module.exports = {
  names: ['dashscope-cn', 'dashscope-intl'],
  routes: { 'POST /compatible-mode/v1/chat/completions': chat },
};
