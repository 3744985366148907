// Converts an nnet2 model to half precision, the form that the engine reads unless it is told otherwise.

#include <exception>
#include <iostream>

#include "model_conversion.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: convert_model FINAL.MDL HALF.MDL\n";
        return 2;
    }
    try {
        DodazOreduz::Tools::ConvertModel(argv[1], argv[2], DodazOreduz::Tools::ModelForm::kHalf);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "convert_model: " << e.what() << '\n';
        return 1;
    }
}
