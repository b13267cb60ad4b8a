// The Web Audio side of the browser's sound layer (SoundOutput.cpp): one audio context, and the
// rendered blocks it is handed as buffers, each started at its own frame of the context's clock.
//
// The context is globalThis.lumareAudioContext: a page may make it itself, inside the gesture that
// starts the show (a browser keeps a context silent until the page has had one), and the sound
// layer then takes it over; otherwise the sound layer makes it. A page that sets
// globalThis.lumareAudioTap to a function (context time, left, right, rate) is handed a copy of
// every block as it is scheduled: the tests compare what the page plays with the native rendering.
mergeInto(LibraryManager.library, {
  $LumareAudio: {
    context: null,
    sources: {},
    next: 1,
  },

  lumare_audio_open__deps: ['$LumareAudio'],
  lumare_audio_open: function (sampleRate) {
    // One the page made inside the gesture that started the show is taken over as it is.
    var made = globalThis.lumareAudioContext;
    if (made && made.state !== 'closed' && !LumareAudio.context) {
      LumareAudio.context = made;
      if (made.state !== 'running') made.resume().catch(function () {});
      return made.sampleRate | 0;
    }
    var Context = globalThis.AudioContext || globalThis.webkitAudioContext;
    if (!Context) return 0;
    var context = null;
    try {
      context = new Context({ sampleRate: sampleRate });
    } catch (e) {
      // A browser that cannot run a context at this rate: its own rate, which libopenmpt renders at.
      try {
        context = new Context();
      } catch (e2) {
        return 0;
      }
    }
    LumareAudio.context = context;
    globalThis.lumareAudioContext = context;
    if (context.state !== 'running') context.resume().catch(function () {});
    return context.sampleRate | 0;
  },

  lumare_audio_close__deps: ['$LumareAudio'],
  lumare_audio_close: function () {
    var context = LumareAudio.context;
    if (!context) return;
    for (var id in LumareAudio.sources) {
      try {
        LumareAudio.sources[id].stop();
      } catch (e) {}
      LumareAudio.sources[id].disconnect();
    }
    LumareAudio.sources = {};
    LumareAudio.context = null;
    if (globalThis.lumareAudioContext === context) globalThis.lumareAudioContext = null;
    context.close().catch(function () {});
  },

  lumare_audio_rendered_time__deps: ['$LumareAudio'],
  lumare_audio_rendered_time: function () {
    var context = LumareAudio.context;
    return context ? context.currentTime : 0;
  },

  // What the listener hears now: the output's own timestamp carried forward to this moment, or,
  // where the browser gives none, the rendered time less the latencies it states.
  lumare_audio_heard_time__deps: ['$LumareAudio'],
  lumare_audio_heard_time: function () {
    var context = LumareAudio.context;
    if (!context) return 0;
    var rendered = context.currentTime;
    if (context.state !== 'running') return rendered;
    if (context.getOutputTimestamp) {
      var stamp = context.getOutputTimestamp();
      if (stamp.contextTime > 0 && stamp.performanceTime > 0) {
        var heard = stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
        return Math.min(heard, rendered);
      }
    }
    return Math.max(0, rendered - (context.baseLatency || 0) - (context.outputLatency || 0));
  },

  lumare_audio_schedule__deps: ['$LumareAudio'],
  lumare_audio_schedule: function (interleaved, frames, when) {
    var context = LumareAudio.context;
    if (!context || frames <= 0) return 0;
    var buffer = context.createBuffer(2, frames, context.sampleRate);
    var left = buffer.getChannelData(0);
    var right = buffer.getChannelData(1);
    var at = interleaved >> 2;
    for (var i = 0; i < frames; i++) {
      left[i] = HEAPF32[at + 2 * i];
      right[i] = HEAPF32[at + 2 * i + 1];
    }
    var source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    var id = LumareAudio.next++;
    LumareAudio.sources[id] = source;
    source.onended = function () {
      delete LumareAudio.sources[id];
      source.disconnect();
    };
    source.start(when);
    if (typeof globalThis.lumareAudioTap === 'function') {
      globalThis.lumareAudioTap(when, left.slice(), right.slice(), context.sampleRate);
    }
    return id;
  },

  lumare_audio_stop__deps: ['$LumareAudio'],
  lumare_audio_stop: function (id) {
    var source = LumareAudio.sources[id];
    if (!source) return;
    delete LumareAudio.sources[id];
    try {
      source.stop();
    } catch (e) {}
    source.disconnect();
  },
});
